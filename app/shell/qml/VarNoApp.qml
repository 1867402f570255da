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
        Item {
            // The home page and the open remotes, with the strip between them.
            RemoteWorkspace {
                anchors.fill: parent
                remotes: root.shell.remotes
                services: root.shell.viewerServices
                colors: root.colors
                look: root.look

                StackView {
                    id: homeStack
                    anchors.fill: parent
                    // Asks of the account's other devices are taken only while the home page is alone.
                    Component.onCompleted: root.shell.navigation.stack = homeStack
                    Component.onDestruction: root.shell.navigation.stack = null
                    initialItem: HomePage {
                        home: root.shell.home
                        asker: root.shell.asker
                        links: root.shell.linkTaker
                        language: root.shell.language
                        appearance: root.shell.appearance
                        texts: root.shell.texts
                        theme: root.shell.theme
                        version: root.shell.version
                        vnc: root.shell.vnc
                        updates: root.shell.updates
                        accountScreens: root.shell.accountScreens
                        myDevices: root.shell.myDevices
                        remotes: root.shell.remotes
                        unattended: root.shell.unattended
                        unattendedClipboard: root.shell.unattendedClipboard
                        entryNotices: root.shell.entryNotices
                        supportAddress: root.shell.supportAddress
                    }
                }
            }

            // The password of an own device is asked for over whatever page the ask started on: the home page's
            // devices, the list of all of them or the account page.
            Connections {
                target: root.shell.secretAsk
                function onChanged() {
                    const secrets = root.shell.secretAsk
                    if (secrets.deviceName !== "" && !entry.opened) {
                        entry.deviceName = secrets.deviceName
                        entry.error = secrets.error
                        entry.secret = secrets.password
                        entry.open()
                    }
                }
            }

            UnattendedEntryDialog {
                id: entry
                objectName: "entry-dialog"
                parent: Overlay.overlay
                colors: root.colors
                look: root.look
                onEnterWith: (password, code) => root.shell.secretAsk.enterWith(password, code)
                onAskForApproval: root.shell.secretAsk.askForApproval()
                // Closed without an answer, the ask ends, so that the next one can begin.
                onDismissed: root.shell.secretAsk.dismiss()
            }
        }
    }

    Component {
        id: failurePage
        StartFailure { shell: root.shell }
    }
    // qmllint enable unqualified
}
