// The root view: the start-up's progress, its failure with the reason, or the app once it is ready.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import VarNo

Control {
    id: root
    objectName: "app-system-bar-ground"
    required property AppShell shell
    readonly property VarNoColors colors: shell.theme.colors
    readonly property ControlLook look: shell.theme.look

    // Material writes button texts in capitals; the app keeps every text as written.
    font.capitalization: Font.MixedCase
    Material.theme: shell.theme.dark ? Material.Dark : Material.Light
    Material.accent: colors.accent
    Material.primary: colors.primary
    Material.background: colors.page
    Material.foreground: colors.ink

    background: Rectangle {
        color: root.colors.page
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: root.shell.stage === AppShell.Failed ? failurePage
                       : root.shell.stage === AppShell.Ready ? homePage : startingPage
    }

    // Qt 6.4's Loader cannot make bound components, so these pages reach the root through the context they are
    // made in, which qmllint cannot see.
    // qmllint disable unqualified
    Component {
        id: startingPage
        Item {
            Column {
                anchors.centerIn: parent
                spacing: 20
                LoadingMark {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 72
                    height: 72
                    kind: LoadingMark.Working
                    Accessible.role: Accessible.Animation
                    Accessible.name: qsTrId("gettingReady")
                }
                VarNoLabel {
                    anchors.horizontalCenter: parent.horizontalCenter
                    look: root.look
                    textStyle: Metrics.BodyLarge
                    text: qsTrId("gettingReady")
                }
            }
        }
    }

    Component {
        id: homePage
        HomeWaiting { shell: root.shell; colors: root.colors }
    }

    Component {
        id: failurePage
        StartFailure { shell: root.shell }
    }
    // qmllint enable unqualified
}
