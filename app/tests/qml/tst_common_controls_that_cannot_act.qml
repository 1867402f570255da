// A button that cannot act is off, and reads as off to a screen reader too: "Request to connect" with nothing
// typed, a Mac's "Connect" without its user name and the "Not open" button of an own device that is not open. The
// first two come on once what they need is typed.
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

    Component {
        id: connectMaker
        VncConnectScreen {
            anchors.fill: parent
            colors: TestTheme.colors
            look: TestTheme.look
        }
    }

    TestCase {
        name: "ControlsThatCannotAct"
        when: windowShown

        function cleanup() {
            if (!TestHome.accountScreens.session.signedIn)
                return
            TestHome.signOut()
            tryCompare(TestHome.accountScreens.session, "signedIn", false, 60000)
        }

        function type(text) {
            for (const character of text)
                keyClick(character)
        }

        // The button is off, and a screen reader reads it so: off, and not a place for the keyboard.
        function verifyOff(button, what) {
            verify(button, what + " is there")
            verify(button.visible, what + " shows")
            verify(!button.enabled, what + " is off")
            const states = TestAccess.states(button)
            compare(states.disabled, true, what + " reads as off")
            compare(states.focusable, false, what + " reads as no place for the keyboard")
        }

        function verifyOn(button, what) {
            verify(button.enabled, what + " is on")
            compare(TestAccess.states(button).disabled, false, what + " reads as on")
        }

        function test_requestToConnectIsOffUntilSomethingIsTyped() {
            const stack = createTemporaryObject(homeStack, stage)
            const ask = TestItems.byKey(stack, "home-remote-ask")
            verifyOff(ask, "Request to connect")
            const field = TestItems.byKey(stack, "join-target")
            field.forceActiveFocus()
            type("100049143915")
            verifyOn(ask, "Request to connect with a code")
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            verifyOff(ask, "Request to connect emptied again")
        }

        function test_notOpenIsOff() {
            TestHome.signIn()
            tryCompare(TestHome.accountScreens.session, "signedIn", true, 60000)
            const stack = createTemporaryObject(homeStack, stage)
            let button = null
            tryVerify(() => (button = TestItems.byKey(stack, "my-device-remote-phone-00000000000000000000000000"))
                             !== null, 60000)
            compare(button.text, "Not open")
            verifyOff(button, "Not open")
        }

        function test_connectToAMacIsOffWithoutItsUserName() {
            const screens = TestVnc.saved("Design Mac", "192.168.1.20")
            const editor = screens.editor("1")
            editor.isMac = true
            verify(editor.save())
            const page = createTemporaryObject(connectMaker, stage, { model: screens.connector("1") })
            const connect = TestItems.byKey(page, "vnc-connect-go")
            verifyOff(connect, "Connect")
            TestItems.byKey(page, "vnc-connect-user").forceActiveFocus()
            type("somchai")
            verifyOn(connect, "Connect with a user name")
        }
    }
}
