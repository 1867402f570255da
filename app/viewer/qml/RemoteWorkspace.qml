// The window's root page: the home page alone while no remote is open; otherwise the strip of open remotes over a
// stack of the home page and one screen per remote, the one in front shown and every other kept alive with its
// picture paused. In full screen the strip is hidden and the switcher takes its place.
pragma ComponentBehavior: Bound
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

    function showSwitcher() {
        (switcherMaker.createObject(workspace) as RemoteSwitcher).open()
    }

    RemoteTabStrip {
        id: strip
        anchors.left: parent.left
        anchors.right: parent.right
        visible: workspace.remotes.count > 0 && !workspace.remotes.fullScreen
        height: visible ? implicitHeight : 0
        remotes: workspace.remotes
        colors: workspace.colors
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
            model: workspace.remotes
            delegate: ViewingScreen {
                id: screen
                required property int shownDisplay
                displayId: screen.shownDisplay
                remotes: workspace.remotes
                services: workspace.services
                colors: workspace.colors
                look: workspace.look
                onSwitcherWanted: workspace.showSwitcher()
            }
        }
    }

    // Going back while a remote is in front brings the home page, whatever it shows.
    Shortcut {
        sequences: ["Alt+Left", "Back"]
        enabled: workspace.remotes.shownIndex >= 0
        onActivated: workspace.remotes.show(-1)
    }

    Component {
        id: switcherMaker
        RemoteSwitcher {
            remotes: workspace.remotes
            colors: workspace.colors
            look: workspace.look
        }
    }
}
