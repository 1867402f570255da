// The share card's heading, drawn for the accent background: the square with the share mark, and beside it the
// title over the help, both lines held close so that they stand beside the square in every language.
import QtQuick
import QtQuick.Layouts
import VarNo

RowLayout {
    id: title
    required property ControlLook look
    property int size: 22

    spacing: 14
    Rectangle {
        objectName: "share-title-mark"
        Layout.alignment: Qt.AlignTop
        width: title.size === 22 ? 52 : 48
        height: width
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.16)
        Text {
            anchors.centerIn: parent
            text: "⧉"
            font.pixelSize: 24
            color: title.look.text
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        VarNoLabel {
            Layout.fillWidth: true
            look: title.look
            font.pixelSize: title.size
            font.weight: Font.Bold
            lineHeight: 1.15
            text: qsTrId("shareTitle")
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        VarNoLabel {
            objectName: "share-title-help"
            Layout.fillWidth: true
            look: title.look
            textStyle: Metrics.BodyMedium
            lineHeight: 1.3
            text: qsTrId("homeShareHelp")
        }
    }
}
