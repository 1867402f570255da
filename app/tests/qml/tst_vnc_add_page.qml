// The add and edit pages of a VNC device in a window of 1120×720, where Save stands fixed below the scrolling
// page: a kind of device that the keyboard or a screen reader reaches is brought into view above Save, so a click
// where the reader says the choice is lands on it, never on Save.
import QtQuick
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 1120
    height: 720

    Component {
        id: pageMaker
        VncAddScreen {
            anchors.fill: parent
            colors: TestTheme.colors
            look: TestTheme.look
        }
    }

    TestCase {
        name: "VncAddPage"
        when: windowShown

        function makePage(editing) {
            const screens = TestVnc.saved("Design Mac", "192.168.1.20")
            const page = createTemporaryObject(pageMaker, stage, { model: screens.editor(editing ? "1" : "") })
            waitForRendering(page)
            return page
        }

        function topOf(item) { return item.mapToItem(stage, 0, 0).y }
        function bottomOf(item) { return item.mapToItem(stage, 0, item.height).y }

        // The card lies in the part of the page that shows, and so above Save.
        function verifyInView(page, card, what) {
            const area = TestItems.byKey(page, "page-scroller")
            const save = TestItems.byKey(page, "vnc-add-save")
            verify(bottomOf(area) <= topOf(save), "the scrolling area ends at " + bottomOf(area)
                   + ", below the top of Save at " + topOf(save))
            verify(topOf(card) >= topOf(area) && bottomOf(card) <= bottomOf(area),
                   what + " lies at " + topOf(card) + "–" + bottomOf(card) + ", outside the area that shows, "
                   + topOf(area) + "–" + bottomOf(area))
            compare(TestAccess.states(card).showing, true, what + " reads as showing")
        }

        function test_aKindReachedByTabLiesAboveSave_data() {
            return [
                { tag: "add, Mac", editing: false, key: "vnc-kind-mac" },
                { tag: "add, another device", editing: false, key: "vnc-kind-other" },
                { tag: "edit, Mac", editing: true, key: "vnc-kind-mac" },
                { tag: "edit, another device", editing: true, key: "vnc-kind-other" },
            ]
        }

        function test_aKindReachedByTabLiesAboveSave(data) {
            const page = makePage(data.editing)
            const card = TestItems.byKey(page, data.key)
            TestItems.byKey(page, "vnc-add-name").forceActiveFocus(Qt.TabFocusReason)
            for (let i = 0; i < 10 && !card.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(card.activeFocus, "Tab reaches the card")
            verify(TestItems.byKey(card, "vnc-kind-focus").visible, "the card shows that it has the focus")
            verifyInView(page, card, data.tag)
            page.model.isMac = data.key !== "vnc-kind-mac"
            keyClick(Qt.Key_Space)
            compare(page.model.isMac, data.key === "vnc-kind-mac", "Space chooses the card")
        }

        function test_aKindPressedByAScreenReaderIsChosenAboveSave_data() {
            return [
                { tag: "add", editing: false },
                { tag: "edit", editing: true },
            ]
        }

        // The other kind starts below the part of the page that shows: pressed by a screen reader, it is chosen
        // and brought into view.
        function test_aKindPressedByAScreenReaderIsChosenAboveSave(data) {
            const page = makePage(data.editing)
            page.model.isMac = true
            const card = TestItems.byKey(page, "vnc-kind-other")
            const area = TestItems.byKey(page, "page-scroller")
            verify(bottomOf(card) > bottomOf(area), "the other kind starts below the part that shows")
            TestAccess.press(card)
            verify(!page.model.isMac, "the press chooses the other kind")
            verifyInView(page, card, "the other kind")
        }

        // The arrow keys step between the kinds, and the focus follows the choice.
        function test_theArrowKeysStepBetweenTheKinds() {
            const page = makePage(false)
            const mac = TestItems.byKey(page, "vnc-kind-mac")
            const other = TestItems.byKey(page, "vnc-kind-other")
            mac.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Down)
            verify(!page.model.isMac)
            verify(other.activeFocus)
            verifyInView(page, other, "the other kind")
            keyClick(Qt.Key_Up)
            verify(page.model.isMac)
            verify(mac.activeFocus)
        }
    }
}
