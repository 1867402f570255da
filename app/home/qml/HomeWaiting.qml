// What the app shows once it has started: the product mark, its name and version.
import QtQuick
import QtQuick.Controls
import VarNo

Item {
    id: home
    objectName: "home"
    required property AppShell shell
    required property VarNoColors colors

    Column {
        anchors.centerIn: parent
        spacing: 14
        VarNoLogo { anchors.horizontalCenter: parent.horizontalCenter; width: 68; height: 68 }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "VarNo"
            font.pixelSize: 24
            font.weight: Font.Bold
            color: home.colors.ink
        }
        Label {
            objectName: "home-version"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: home.shell.version !== ""
            text: qsTrId("appVersion").arg(home.shell.version)
            font.pixelSize: 15
            color: home.colors.inkMuted
        }
    }
}
