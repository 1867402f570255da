// A question that holds the window until answered: the app's card over a dimmed window, with its title in the
// title style and its answers in one row at the bottom right, the main one last; the same in either theme and
// whatever the controls' style. Its title is plain text, as it may hold a device's name.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Dialog {
    id: dialog
    required property VarNoColors colors
    required property ControlLook look
    property alias buttons: buttonRow.data

    modal: true
    dim: true
    padding: 24
    topPadding: 12
    anchors.centerIn: Overlay.overlay
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.38) }

    background: Rectangle {
        radius: 20
        color: dialog.colors.surface
        border.width: 1
        border.color: dialog.colors.line
    }

    header: VarNoLabel {
        look: dialog.look
        textStyle: Metrics.TitleLarge
        text: dialog.title
        textFormat: Text.PlainText
        visible: dialog.title !== ""
        padding: 24
        bottomPadding: 0
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    footer: Item {
        visible: buttonRow.children.length > 0
        implicitWidth: buttonRow.implicitWidth + 48
        implicitHeight: buttonRow.implicitHeight + 20
        RowLayout {
            id: buttonRow
            anchors.right: parent.right
            anchors.rightMargin: 24
            width: Math.min(implicitWidth, parent.width - 48)
            spacing: 8
        }
    }
}
