// The app once the core is ready: the home page and the open remotes, with the strip between them, and the dialog
// that asks for an own device's password. A file of its own, loaded by the root view only when the core is ready,
// so that the first frame waits for none of the pages' types.
import QtQuick
import QtQuick.Controls
import VarNo

Item {
    id: pages
    required property AppShell shell
    readonly property VarNoColors colors: shell.theme.colors
    readonly property ControlLook look: shell.theme.look

    RemoteWorkspace {
        anchors.fill: parent
        remotes: pages.shell.remotes
        services: pages.shell.viewerServices
        colors: pages.colors
        look: pages.look

        StackView {
            id: homeStack
            anchors.fill: parent
            // Asks of the account's other devices are taken only while the home page is alone.
            Component.onCompleted: pages.shell.navigation.stack = homeStack
            Component.onDestruction: pages.shell.navigation.stack = null
            initialItem: HomePage {
                home: pages.shell.home
                asker: pages.shell.asker
                links: pages.shell.linkTaker
                language: pages.shell.language
                appearance: pages.shell.appearance
                texts: pages.shell.texts
                theme: pages.shell.theme
                version: pages.shell.version
                vnc: pages.shell.vnc
                updates: pages.shell.updates
                accountScreens: pages.shell.accountScreens
                myDevices: pages.shell.myDevices
                remotes: pages.shell.remotes
                unattended: pages.shell.unattended
                unattendedClipboard: pages.shell.unattendedClipboard
                entryNotices: pages.shell.entryNotices
                supportAddress: pages.shell.supportAddress
            }
        }
    }

    // The password of an own device is asked for over whatever page the ask started on: the home page's devices,
    // the list of all of them or the account page.
    Connections {
        target: pages.shell.secretAsk
        function onChanged() {
            const secrets = pages.shell.secretAsk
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
        colors: pages.colors
        look: pages.look
        onEnterWith: (password, code) => pages.shell.secretAsk.enterWith(password, code)
        onAskForApproval: pages.shell.secretAsk.askForApproval()
        // Closed without an answer, the ask ends, so that the next one can begin.
        onDismissed: pages.shell.secretAsk.dismiss()
    }
}
