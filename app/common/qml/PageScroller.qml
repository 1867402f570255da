// A page's scrolling area. Its scroll bar stays in sight while the content runs below the window, so that a mouse
// user sees there is more. A part that asks to be seen is scrolled into view and kept there while the page
// settles around it (cards that load or grow after it asked), until the user scrolls.
import QtQuick
import QtQuick.Controls
import VarNo

Flickable {
    id: scroller
    property Item wanted: null

    // A part outside the scrolling content, such as actions fixed below it, is in view already.
    function bringIntoView(part) {
        for (let item = part; item; item = item.parent) {
            if (item === scroller.contentItem) {
                scroller.wanted = part
                scroller.showWanted()
                return
            }
        }
    }

    function showWanted() {
        if (!scroller.wanted || !scroller.wanted.visible)
            return
        const top = scroller.wanted.mapToItem(scroller.contentItem, 0, 0).y
        scroller.contentY = PageKit.scrolledToShow(scroller.contentY, scroller.height, scroller.contentHeight, top,
                                                   scroller.wanted.height)
    }

    clip: true
    onContentHeightChanged: showWanted()
    onHeightChanged: showWanted()
    onMovementStarted: wanted = null
    ScrollBar.vertical: ScrollBar {
        policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    }
}
