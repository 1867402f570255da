// The set-up of entering without approval, opened by the compact switch on the home page's share card of a
// signed-in user: it comes over the home page in the page's own look, and Back still leads out of it after the
// window narrowed, which drops the card, and after a sign-out, which drops the switch. The pages say nothing on the
// terminal meanwhile.
import QtQuick
import QtQuick.Controls
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 1120
    height: 720

    // The home page at the bottom of the stack, as the program shows it.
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
        name: "UnattendedSetupFromHome"
        when: windowShown

        // A layout that feeds on itself is a fault of the page, whatever it ends up showing.
        function init() {
            failOnWarning(/Binding loop/)
            TestHome.signIn()
            tryCompare(TestHome.accountScreens.session, "signedIn", true, 60000)
        }

        function cleanup() {
            stage.width = 1120
            TestHome.signOut()
            tryCompare(TestHome.accountScreens.session, "signedIn", false, 60000)
        }

        function openSetup(stack) {
            let toggle = null
            tryVerify(() => (toggle = TestItems.byKey(stack, "unattended-switch-compact")) !== null
                            && toggle.visible, 60000)
            mouseClick(toggle)
            tryVerify(() => stack.currentItem && stack.currentItem.objectName === "unattended-setup")
            tryCompare(stack, "busy", false)
            return stack.currentItem
        }

        function test_backLeadsOutOfTheSetUpAfterTheSwitchHasGone_data() {
            return [
                { tag: "the window narrowed", signOut: false },
                { tag: "the account signed out", signOut: true },
            ]
        }

        function test_backLeadsOutOfTheSetUpAfterTheSwitchHasGone(data) {
            const stack = createTemporaryObject(homeStack, stage)
            const screen = openSetup(stack)
            // The page's look: dark text on the light page, not the accent card's light text.
            compare(screen.look, TestTheme.look)

            if (data.signOut) {
                TestHome.signOut()
                tryCompare(TestHome.accountScreens.session, "signedIn", false, 60000)
            } else {
                stage.width = 600
            }
            tryVerify(() => TestItems.byKey(stack, "unattended-switch-compact") === null)

            mouseClick(TestItems.byKey(screen, "page-back"))
            tryCompare(stack, "depth", 1)
            compare(stack.currentItem.objectName, "home")
        }

        // The switch that asked waits while the set-up is open and is free again once it has gone.
        function test_theSwitchIsFreeAgainAfterTheSetUp() {
            const stack = createTemporaryObject(homeStack, stage)
            const screen = openSetup(stack)
            const toggle = TestItems.byKey(stack.get(0), "unattended-switch-compact")
            verify(!toggle.enabled)
            mouseClick(TestItems.byKey(screen, "page-back"))
            tryCompare(stack, "depth", 1)
            tryCompare(toggle, "enabled", true)
            compare(toggle.checked, false)
        }

        // The page frame moves its actions below the body when the window gets too low for them, and back.
        function test_thePagesLayOutWithoutLoopsAsTheWindowChanges() {
            const stack = createTemporaryObject(homeStack, stage)
            tryVerify(() => TestItems.byKey(stack, "my-device-phone-00000000000000000000000000") !== null, 60000)
            stage.width = 600
            tryVerify(() => TestItems.byKey(stack, "my-device-phone-00000000000000000000000000") !== null)
            stage.width = 1120
            const screen = openSetup(stack)
            for (const height of [360, 720, 300, 720])
                stage.height = height
            waitForRendering(screen)
            stage.height = 720
        }
    }
}
