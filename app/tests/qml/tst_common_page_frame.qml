// A page pushed over the home page keeps Back in its title row when the window narrows under it, as on a page
// opened narrow: the sign-in page of a signed-out user and the set-up of entering without approval of a
// signed-in one.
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
        name: "PageFrameNarrowing"
        when: windowShown

        function cleanup() {
            stage.width = 1120
            if (TestHome.accountScreens.session.signedIn) {
                TestHome.signOut()
                tryCompare(TestHome.accountScreens.session, "signedIn", false, 60000)
            }
        }

        function openSignIn(stack) {
            stack.currentItem.openAccount()
            tryVerify(() => stack.currentItem && stack.currentItem.objectName === "sign-in")
        }

        function openSetUp(stack) {
            TestHome.signIn()
            tryCompare(TestHome.accountScreens.session, "signedIn", true, 60000)
            let toggle = null
            tryVerify(() => (toggle = TestItems.byKey(stack, "unattended-switch-compact")) !== null
                            && toggle.visible, 60000)
            mouseClick(toggle)
            tryVerify(() => stack.currentItem && stack.currentItem.objectName === "unattended-setup")
        }

        // Where Back stands on the page once it has settled, with the title beside it on one line.
        function placeOfBack(stack) {
            tryCompare(stack, "busy", false)
            const page = stack.currentItem
            waitForRendering(page)
            const back = TestItems.byKey(page, "page-back")
            const title = TestItems.byKey(page, "page-title")
            verify(back.visible)
            compare(title.lineCount, 1, "the title on one line")
            const top = title.mapToItem(page, 0, 0).y
            verify(back.mapToItem(page, 0, 0).y < top + title.height && top < back.mapToItem(page, 0, back.height).y,
                   "Back beside the title")
            return back.mapToItem(page, 0, 0).y
        }

        // Just below the width of the wide layout and well below it; the set-up opens from the wide home's share
        // card only, so only the sign-in page is also opened narrow.
        function test_backStaysInTheTitleRowAfterTheWindowNarrows_data() {
            const rows = []
            for (const width of [719, 700, 600, 480])
                rows.push({ tag: "sign-in at " + width, open: openSignIn, alsoNarrow: true, width: width },
                          { tag: "set-up at " + width, open: openSetUp, alsoNarrow: false, width: width })
            return rows
        }

        function test_backStaysInTheTitleRowAfterTheWindowNarrows(data) {
            const stack = createTemporaryObject(homeStack, stage)
            data.open(stack)
            const wide = placeOfBack(stack)
            stage.width = data.width
            compare(placeOfBack(stack), wide, "Back in the title row, where it was")
            if (!data.alsoNarrow)
                return
            stack.pop(null)
            tryCompare(stack, "busy", false)
            data.open(stack)
            compare(placeOfBack(stack), wide, "Back where a page opened narrow has it")
        }
    }
}
