// The window's root page: the home page alone while no remote is open; otherwise the strip of open remotes over a
// stack of the home page and one screen per remote, the one in front shown and every other kept alive with its
// picture paused. A tab holds a join's viewing screen or a VNC session's screen. In full screen the strip is
// hidden and the switcher takes its place.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Item {
    id: workspace
    required property Remotes remotes
    required property ViewerServices services
    required property VarNoColors colors
    required property ControlLook look
    // The home page: it lives as long as the workspace, whichever remote is in front.
    default property alias home: homeSlot.data

    // The switcher while it is open: it goes when it closes.
    property RemoteSwitcher switcher: null

    function showSwitcher() {
        workspace.switcher = switcherMaker.createObject(workspace) as RemoteSwitcher
        workspace.switcher.open()
    }

    RemoteTabStrip {
        id: strip
        anchors.left: parent.left
        anchors.right: parent.right
        visible: workspace.remotes.count > 0 && !workspace.remotes.fullScreen
        height: visible ? implicitHeight : 0
        remotes: workspace.remotes
        colors: workspace.colors
        // Esc, or the combination, gives the keys from the strip to the remote in front, as from its tools.
        Keys.onPressed: event => {
            if (event.key !== Qt.Key_Escape && !workspace.services.floatingTools.takesKeysBack(event.key, event.modifiers))
                return
            const slot = slots.itemAt(workspace.remotes.shownIndex)
            if (!slot)
                return
            // qmllint disable
            slot.takeKeys()
            // qmllint enable
            event.accepted = true
        }
    }

    StackLayout {
        anchors.top: strip.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        currentIndex: workspace.remotes.shownIndex + 1

        Item {
            id: homeSlot
        }

        // Keyed by their tabs: a screen keeps its state when tabs before it come or go.
        Repeater {
            id: slots
            model: workspace.remotes
            delegate: Item {
                id: slot
                required property int index
                required property ViewerSession session
                required property VncSessionModel vnc
                required property int shownDisplay
                required property bool shown

                // Both kinds of screen give the keys to their remote with takeKeys, which qmllint cannot see on a Loader's
                // item.
                function takeKeys() {
                    // qmllint disable
                    if (screen.item)
                        screen.item.takeKeys()
                    // qmllint enable
                }

                // Qt 6.4's Loader cannot make bound components, so the screens reach their tab through the
                // context they are made in, which qmllint cannot see.
                // qmllint disable unqualified
                Loader {
                    id: screen
                    anchors.fill: parent
                    focus: true
                    sourceComponent: slot.vnc ? vncScreen : viewingScreen
                }
                Component {
                    id: viewingScreen
                    ViewingScreen {
                        session: slot.session
                        index: slot.index
                        displayId: slot.shownDisplay
                        shown: slot.shown
                        remotes: workspace.remotes
                        services: workspace.services
                        colors: workspace.colors
                        look: workspace.look
                        onSwitcherWanted: workspace.showSwitcher()
                    }
                }
                Component {
                    id: vncScreen
                    VncSessionScreen {
                        session: slot.vnc
                        remotes: workspace.remotes
                        services: workspace.services
                        colors: workspace.colors
                        look: workspace.look
                        onSwitcherWanted: workspace.showSwitcher()
                    }
                }
                // qmllint enable unqualified
            }
        }
    }

    // Going back while a remote is in front brings the home page, whatever it shows.
    Shortcut {
        sequences: ["Alt+Left", "Back"]
        enabled: workspace.remotes.shownIndex >= 0
        onActivated: workspace.remotes.show(-1)
    }

    // A session that ended by itself tells why. The one in front takes what covers it along, the switcher; the
    // home page's stack lies behind the remotes, so a request still waiting there and a share's page stay as they
    // were.
    Connections {
        target: workspace.remotes
        function onLeft(text, wasShown) {
            if (wasShown && workspace.switcher)
                workspace.switcher.close()
            leftNotice.close()
            leftNotice.text = text
            leftNotice.open()
        }
    }

    VarNoSnackBar {
        id: leftNotice
        objectName: "viewer-left-notice"
        parent: Overlay.overlay
        colors: workspace.colors
        onOpened: leftTimer.restart()
    }

    Timer {
        id: leftTimer
        interval: 6000
        onTriggered: leftNotice.close()
    }

    // qmllint disable unqualified
    Component {
        id: switcherMaker
        RemoteSwitcher {
            remotes: workspace.remotes
            colors: workspace.colors
            look: workspace.look
        }
    }
    // qmllint enable unqualified
}
