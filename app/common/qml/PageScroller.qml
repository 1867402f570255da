// A page's scrolling area. Its scroll bar stays in sight while the content runs below the window, so that a mouse
// user sees there is more. Everything that scrolls it to a part goes through `bringIntoView`, with the reason:
// a part that asks to be seen is scrolled into view and kept there while the page settles around it (cards that
// load or grow after it asked), and once it has gone the page goes back to where it was; the keyboard focus
// moving to a control inside scrolls that control into view once, as a screen reader reports a control scrolled
// away as neither visible nor showing. A focus move ends the keeping, as a scroll by the user does.
import QtQuick
import QtQuick.Controls
import VarNo

Flickable {
    id: scroller

    enum Reason { Asked, Focus }

    property Item wanted: null
    // Where the page was before the part asked; below 0 when nothing is to be gone back to.
    property real before: -1

    // A part outside the scrolling content, such as actions fixed below it, is in view already.
    function bringIntoView(part, reason) {
        if (!scroller.holds(part))
            return
        if (reason === PageScroller.Focus) {
            scroller.forget()
            scroller.show(part)
            return
        }
        if (!scroller.wanted)
            scroller.before = scroller.contentY
        scroller.wanted = part
        scroller.showWanted()
    }

    function holds(part) {
        for (let item = part; item; item = item.parent)
            if (item === scroller.contentItem)
                return true
        return false
    }

    function show(part) {
        const top = part.mapToItem(scroller.contentItem, 0, 0).y
        scroller.contentY = PageKit.scrolledToShow(scroller.contentY, scroller.height, scroller.contentHeight, top,
                                                   part.height)
    }

    function forget() {
        scroller.wanted = null
        scroller.before = -1
    }

    function showWanted() {
        if (scroller.wanted && scroller.wanted.visible) {
            scroller.show(scroller.wanted)
            return
        }
        if (scroller.before >= 0)
            scroller.contentY = Math.max(0, Math.min(scroller.before, scroller.contentHeight - scroller.height))
        scroller.forget()
    }

    // The part moves when what is above it is laid out again.
    Connections {
        target: scroller.wanted
        function onYChanged() { scroller.showWanted() }
        function onHeightChanged() { scroller.showWanted() }
    }

    // A control that takes the focus with a press of the pointer is under the pointer, so in view already:
    // scrolling then would move the page under the pointer between the press and its release.
    Connections {
        target: scroller.Window.window
        function onActiveFocusItemChanged() {
            const focused = scroller.Window.activeFocusItem
            if (focused && !PageKit.pointerHeld())
                scroller.bringIntoView(focused, PageScroller.Focus)
        }
    }

    clip: true
    onContentHeightChanged: showWanted()
    onHeightChanged: showWanted()
    onMovementStarted: forget()
    ScrollBar.vertical: ScrollBar {
        // Not before the page has laid the scroller out: at no height yet, any content would run below it, and
        // a bar shown then would stay in sight for seconds while it fades.
        policy: scroller.height > 0 && scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn
                                                                                : ScrollBar.AsNeeded
    }
}
