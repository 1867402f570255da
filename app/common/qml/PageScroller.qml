// A page's scrolling area. Its scroll bar stays in sight while the content runs below the window, so that a mouse
// user sees there is more. A part that asks to be seen is scrolled into view and kept there while the page
// settles around it (cards that load or grow after it asked); once it has gone, the page goes back to where it
// was. Scrolling by the user ends both.
import QtQuick
import QtQuick.Controls
import VarNo

Flickable {
    id: scroller
    property Item wanted: null
    // Where the page was before the part asked; below 0 when nothing is to be gone back to.
    property real before: -1

    // A part outside the scrolling content, such as actions fixed below it, is in view already.
    function bringIntoView(part) {
        for (let item = part; item; item = item.parent) {
            if (item === scroller.contentItem) {
                if (!scroller.wanted)
                    scroller.before = scroller.contentY
                scroller.wanted = part
                scroller.showWanted()
                return
            }
        }
    }

    function showWanted() {
        if (scroller.wanted && scroller.wanted.visible) {
            const top = scroller.wanted.mapToItem(scroller.contentItem, 0, 0).y
            scroller.contentY = PageKit.scrolledToShow(scroller.contentY, scroller.height, scroller.contentHeight,
                                                       top, scroller.wanted.height)
            return
        }
        if (scroller.before >= 0)
            scroller.contentY = Math.max(0, Math.min(scroller.before, scroller.contentHeight - scroller.height))
        scroller.wanted = null
        scroller.before = -1
    }

    // The part moves when what is above it is laid out again.
    Connections {
        target: scroller.wanted
        function onYChanged() { scroller.showWanted() }
        function onHeightChanged() { scroller.showWanted() }
    }

    clip: true
    onContentHeightChanged: showWanted()
    onHeightChanged: showWanted()
    onMovementStarted: {
        wanted = null
        before = -1
    }
    ScrollBar.vertical: ScrollBar {
        policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    }
}
