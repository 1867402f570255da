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

    // The app's pages, or the failure's, come from a file of their own once the start is over: their types are
    // loaded then, so that the first frame waits only for the starting page's.
    Loader {
        id: stage
        anchors.fill: parent
        // The stage shown: its signal also tells of other changes, which keep the page.
        property int shown: -1

        function follow() {
            if (root.shell.stage === shown)
                return
            shown = root.shell.stage
            if (shown === AppShell.Starting)
                sourceComponent = startingPage
            else
                setSource(shown === AppShell.Ready ? "AppPages.qml" : "StartFailure.qml", { shell: root.shell })
        }

        Component.onCompleted: follow()
        Connections {
            target: root.shell
            function onStageChanged() { stage.follow() }
        }
    }

    // Qt 6.4's Loader cannot make bound components, so this page reaches the root through the context it is made
    // in, which qmllint cannot see.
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
    // qmllint enable unqualified
}
