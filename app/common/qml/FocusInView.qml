// Keeps the keyboard focus in view: when the focus moves to a control inside the flickable, scrolls that control
// into sight, as a screen reader reports a control scrolled away as neither visible nor showing.
import QtQuick
import VarNo

Item {
    id: follower
    required property Flickable flickable

    // Scrolls so that the part, somewhere in the flickable, is in view; a part that grows asks again.
    function bringIntoView(part) {
        const top = part.mapToItem(flickable.contentItem, 0, 0).y
        flickable.contentY = PageKit.scrolledToShow(flickable.contentY, flickable.height, flickable.contentHeight, top,
                                                    part.height)
    }

    Connections {
        target: follower.Window.window
        function onActiveFocusItemChanged() {
            const focused = follower.Window.activeFocusItem
            for (let item = focused; item; item = item.parent) {
                if (item === follower.flickable.contentItem) {
                    follower.bringIntoView(focused)
                    return
                }
            }
        }
    }
}
