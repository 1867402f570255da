// A field under its label, with a help line under it when there is one.
import QtQuick
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: labeled
    required property ControlLook look
    required property string label
    property string help: ""
    // The field, given as the only child.
    default property alias field: slot.data

    spacing: 8
    VarNoLabel {
        Layout.fillWidth: true
        look: labeled.look
        textStyle: Metrics.LabelLarge
        text: labeled.label
    }
    Item {
        id: slot
        Layout.fillWidth: true
        implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
        onChildrenChanged: if (children.length > 0) children[0].width = Qt.binding(() => slot.width)
    }
    VarNoLabel {
        objectName: "labeled-field-help"
        Layout.fillWidth: true
        visible: labeled.help !== ""
        look: labeled.look
        textStyle: Metrics.BodySmall
        text: labeled.help
    }
}
