// The tab strip and the switcher of open remotes over fake joins: which tabs and pictures show, what choosing
// them asks of the sharers, and ending remotes from them.
import QtQuick
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 900
    height: 700

    Component {
        id: stripMaker
        RemoteTabStrip { remotes: TestRemotes.remotes; colors: TestTheme.colors; width: 900 }
    }
    Component {
        id: switcherMaker
        RemoteSwitcher { remotes: TestRemotes.remotes; colors: TestTheme.colors; look: TestTheme.look }
    }

    TestCase {
        name: "Remotes"
        when: windowShown

        function tap(item) {
            verify(item, "no such item")
            verify(item.visible, item.objectName + " is hidden")
            mouseClick(item, 5, item.height / 2)
        }

        // The panel once it is open and laid out.
        function openSwitcher() {
            const panel = createTemporaryObject(switcherMaker, stage)
            panel.open()
            tryCompare(panel, "opened", true)
            tryVerify(() => panel.height > 300)
            return panel
        }

        function init() {
            // Ann: one display with a picture; Ben: two displays, the first shown, in front.
            TestRemotes.open("Ann", [0], 0, "#c03030")
            TestRemotes.open("Ben", [3, 7], 3, "#3030c0")
            TestRemotes.take(0)
            TestRemotes.take(1)
        }

        function cleanup() {
            TestRemotes.closeAll()
        }

        function test_stripShowsTabsAndGroupsAndSwitches() {
            const strip = createTemporaryObject(stripMaker, stage)
            waitForRendering(strip)
            const home = TestItems.byKey(strip, "remote-tab-home")
            verify(!home.selected)
            verify(TestItems.byKey(strip, "remote-tab-0").visible)
            verify(!TestItems.byKey(strip, "remote-tab-1").visible)
            verify(TestItems.byKey(strip, "remote-tab-1-display-7").visible)
            verify(TestItems.byKey(strip, "remote-tab-1-display-3").selected)

            // Ann in front: Ben goes off screen first.
            tap(TestItems.byKey(strip, "remote-tab-0"))
            compare(TestRemotes.remotes.shownIndex, 0)
            compare(TestRemotes.take(1), ["off screen"])
            TestRemotes.answerScreens()
            compare(TestRemotes.take(0), ["on screen"])
            verify(!TestItems.byKey(strip, "remote-tab-1-display-3").selected)

            // Another display of the remote in the background brings it in front and asks its sharer for it; the
            // display already shown asks nothing.
            tap(TestItems.byKey(strip, "remote-tab-1-display-7"))
            compare(TestRemotes.remotes.shownIndex, 1)
            TestRemotes.answerScreens()
            compare(TestRemotes.take(1), ["show display 7", "on screen"])
            tap(TestItems.byKey(strip, "remote-tab-1-display-3"))
            compare(TestRemotes.take(1), [])

            // A second display reported by Ann's sharer turns her tab into a group at the next poll.
            TestRemotes.report(0, [1, 2], 1)
            tryCompare(TestItems.byKey(strip, "remote-tab-0"), "visible", false)
            verify(TestItems.byKey(strip, "remote-tab-0-display-2").visible)

            tap(TestItems.byKey(strip, "remote-tab-home"))
            verify(TestItems.byKey(strip, "remote-tab-home").selected)
            compare(TestRemotes.remotes.shownIndex, -1)
            tap(TestItems.byKey(strip, "remote-tab-add"))
            compare(TestRemotes.remotes.shownIndex, -1)
        }

        function test_closingATabEndsItsRemoteWithoutAsking() {
            const strip = createTemporaryObject(stripMaker, stage)
            waitForRendering(strip)
            const close = TestItems.byKey(strip, "remote-tab-end-0")
            compare(close.Accessible.name, "End the remote to Ann")
            tap(close)
            compare(TestRemotes.take(0), ["stop"])
            TestRemotes.answerStops()
            compare(TestRemotes.remotes.count, 1)
            // Ben moved up: his keys name his new place.
            tryVerify(() => TestItems.byKey(strip, "remote-tab-0-display-7") !== null)
            compare(TestRemotes.remotes.shownIndex, 0)
        }

        function test_switcherShowsLastPicturesAndPausedDisplays() {
            const panel = openSwitcher()
            const content = panel.contentItem

            // Ann in the background: her last picture, dimmed, paused. It is taken once, when the panel opens.
            const ann = TestItems.byKey(content, "remote-switcher-0")
            compare(ann.caption, "Paused · last picture")
            verify(ann.dimmed)
            verify(ann.pictured)
            compare(TestRemotes.copies(0), 1)

            // Ben in front: the shown display has the picture and is highlighted; the other one shows its size.
            const first = TestItems.byKey(content, "remote-switcher-1-display-3")
            const second = TestItems.byKey(content, "remote-switcher-1-display-7")
            compare(first.caption, "Display 1 · Viewing")
            verify(first.highlighted)
            compare(second.caption, "Display 2")
            verify(!second.highlighted)
            verify(first.pictured)
            verify(!second.pictured)
            compare(TestRemotes.copies(1), 1)

            tap(second)
            tryCompare(panel, "visible", false)
            compare(TestRemotes.take(1), ["show display 7"])
        }

        function test_aVncRemoteCarriesItsTagAndItsPicture() {
            TestRemotes.openVnc("Office Mac", "#30c030")
            const strip = createTemporaryObject(stripMaker, stage)
            waitForRendering(strip)
            verify(TestItems.byKey(strip, "remote-tab-2-vnc").visible)
            verify(!TestItems.byKey(strip, "remote-tab-0-vnc").visible)

            const content = openSwitcher().contentItem
            verify(TestItems.byKey(content, "remote-switcher-vnc-2").visible)
            verify(!TestItems.byKey(content, "remote-switcher-permission-2").visible)
            verify(TestItems.byKey(content, "remote-switcher-permission-0").visible)
            verify(!TestItems.byKey(content, "remote-switcher-vnc-0").visible)
            const office = TestItems.byKey(content, "remote-switcher-2")
            compare(office.caption, "Viewing")
            verify(office.pictured)
        }

        function test_endingInTheSwitcherKeepsItOpen() {
            const panel = openSwitcher()
            tap(TestItems.byKey(panel.contentItem, "remote-switcher-end-1"))
            compare(TestRemotes.take(1), ["stop"])
            TestRemotes.answerStops()
            verify(panel.opened)
            compare(TestRemotes.remotes.shownIndex, -1)
            tryCompare(TestRemotes.remotes, "count", 1)
            // In the background, Ann's one picture is captioned paused.
            compare(TestItems.byKey(panel.contentItem, "remote-switcher-0").caption, "Paused · last picture")
            tap(TestItems.byKey(panel.contentItem, "remote-switcher-home"))
            tryCompare(panel, "visible", false)
        }
    }
}
