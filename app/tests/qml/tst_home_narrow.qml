// The home page of a signed-in user in narrow windows down to the narrowest the program allows: everything it shows
// lies inside the window, the header keeps its side margin, and the account page's scroll bars show only where
// there is more to scroll to.
import QtQuick
import QtQuick.Controls
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 1120
    height: 720

    Component {
        id: homeStack
        StackView {
            anchors.fill: parent
            initialItem: HomePage {
                home: TestHome.home
                asker: TestHome.asker
                language: TestHome.language
                appearance: TestHome.appearance
                texts: TestHome.texts
                theme: TestTheme
                version: "1.4.0"
                vnc: TestVnc.saved("Design Mac", "192.168.1.20")
                updates: TestUpdates.offering("1.4.0")
                accountScreens: TestHome.accountScreens
                myDevices: TestHome.myDevices
                unattended: TestHome.unattended
                unattendedClipboard: TestHome.clipboard
            }
        }
    }

    TestCase {
        id: testCase
        name: "HomeNarrow"
        when: windowShown

        function init() {
            failOnWarning(/Binding loop/)
            TestHome.signIn()
            tryCompare(TestHome.accountScreens.session, "signedIn", true, 60000)
        }

        function cleanup() {
            stage.width = 1120
            stage.height = 720
            TestHome.signOut()
            tryCompare(TestHome.accountScreens.session, "signedIn", false, 60000)
        }

        // The shown items under `item` that reach past the window's sides. The page scrolls only up and down, so
        // what its scroller cuts at a side is lost; any other clipping item stands for what it holds.
        function pastTheSides(item, found) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible || child.opacity === 0 || child.width <= 0 || child.height <= 0)
                    continue
                const place = child.mapToItem(stage, 0, 0)
                if (place.x < -0.5 || place.x + child.width > stage.width + 0.5)
                    found.push((child.objectName || child.toString()) + " at x " + place.x + "–"
                               + (place.x + child.width))
                if (!child.clip || child instanceof Flickable)
                    pastTheSides(child, found)
            }
            return found
        }

        function test_everythingLiesInsideANarrowWindow_data() {
            return [ { tag: "320", width: 320 }, { tag: "360", width: 360 }, { tag: "480", width: 480 },
                     { tag: "719", width: 719 } ]
        }

        function test_everythingLiesInsideANarrowWindow(data) {
            const stack = createTemporaryObject(homeStack, stage)
            tryVerify(() => TestItems.byKey(stack, "my-device-phone-00000000000000000000000000") !== null, 60000)
            stage.width = data.width
            stage.height = 2000
            waitForRendering(stack)
            const home = stack.currentItem
            tryVerify(() => home.width === data.width)
            compare(pastTheSides(home, []), [])
            // The account pill keeps the page's side margin.
            const pill = TestItems.byKey(home, "home-account")
            verify(pill.visible)
            const right = pill.mapToItem(stage, pill.width, 0).x
            verify(right <= data.width - 16 + 0.5, "the account pill ends at " + right)
        }

        // Both columns of the wide account page fit the window: neither scroll bar shows, not even while the page
        // is laid out.
        function test_theWideAccountPageShowsNoScrollBarItDoesNotNeed() {
            const stack = createTemporaryObject(homeStack, stage)
            const home = stack.currentItem
            home.openAccount()
            tryVerify(() => stack.currentItem && stack.currentItem.objectName === "account")
            const account = stack.currentItem
            const bars = []
            const find = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child instanceof ScrollBar)
                        bars.push(child)
                    find(child)
                }
            }
            // The bars as the page is first laid out, before any frame shows them.
            find(account)
            verify(bars.length >= 2)
            for (const bar of bars)
                compare(bar.policy, ScrollBar.AsNeeded, "a bar shown for nothing to scroll")
            tryCompare(stack, "busy", false)
            waitForRendering(account)
            for (const bar of bars) {
                compare(bar.policy, ScrollBar.AsNeeded)
                compare(bar.contentItem.opacity, 0)
            }
        }
    }
}
