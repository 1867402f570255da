// The home page's last lines: what protects a session, and the version.
import QtQuick
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: note
    required property VarNoColors colors
    required property ControlLook look
    required property string version

    spacing: 6
    Rectangle { Layout.fillWidth: true; height: 1; color: note.colors.line }
    VarNoLabel {
        Layout.fillWidth: true
        Layout.topMargin: 8
        horizontalAlignment: Text.AlignHCenter
        look: note.look
        font.pixelSize: 13
        color: note.colors.inkMuted
        text: qsTrId("footnoteSecure")
    }
    VarNoLabel {
        objectName: "home-version"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        look: note.look
        font.pixelSize: 13
        color: note.colors.inkMuted
        text: qsTrId("appVersion").arg(note.version)
    }
}
