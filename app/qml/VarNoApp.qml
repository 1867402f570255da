// The root view: the start-up's progress, its failure with the reason, or the app once it is ready.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import VarNo

Rectangle {
    id: root
    objectName: "app-system-bar-ground"
    required property AppShell shell
    readonly property var colors: shell.theme.colors

    color: colors.page
    Material.theme: shell.theme.dark ? Material.Dark : Material.Light
    Material.accent: colors.accent
    Material.primary: colors.primary
    Material.background: colors.page
    Material.foreground: colors.ink

    Behavior on color { ColorAnimation { duration: 200 } }

    Loader {
        anchors.fill: parent
        sourceComponent: root.shell.failed ? failurePage : root.shell.ready ? homePage : startingPage
    }

    Component {
        id: startingPage
        Column {
            spacing: 20
            Item { width: 1; height: (parent.parent.height - 140) / 2 }
            LoadingMark {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 72; height: 72
                kind: LoadingMark.Working
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTrId("gettingReady")
                font.pixelSize: 17
                color: root.colors.inkSoft
            }
        }
    }

    Component {
        id: homePage
        HomeWaiting { shell: root.shell; colors: root.colors }
    }

    Component {
        id: failurePage
        StartFailure { shell: root.shell; colors: root.colors }
    }
}
