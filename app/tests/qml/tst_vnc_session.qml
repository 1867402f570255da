// A running VNC session's keys: every key goes to the remote picture, Ctrl+Alt+Home hands them to the tools' bar
// and Esc, or the combination again, gives them back to the picture.
import QtQuick
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 900
    height: 600

    Component {
        id: sessionMaker
        VncSessionScreen {
            width: 900
            height: 600
            remotes: TestRemotes.remotes
            services: TestRemotes.services
            colors: TestTheme.colors
            look: TestTheme.look
        }
    }

    TestCase {
        name: "VncSession"
        when: windowShown

        function cleanup() {
            TestRemotes.closeAll()
        }

        function focusIsIn(item) {
            for (let focused = item.Window.activeFocusItem; focused; focused = focused.parent)
                if (focused === item)
                    return true
            return false
        }

        // Tab goes round the tools and never to the picture, which would send the next keys to the remote unseen.
        function test_tabNeverGivesThePictureTheKeys() {
            const session = TestRemotes.openVnc("Office Mac", "#30c030")
            session.shown = true
            const screen = createTemporaryObject(sessionMaker, stage, { session: session })
            const picture = TestItems.byKey(screen, "vnc-picture")
            tryVerify(() => picture.activeFocus)
            keyClick(Qt.Key_Home, Qt.ControlModifier | Qt.AltModifier)
            for (let i = 1; i <= 20; ++i) {
                keyClick(Qt.Key_Tab)
                verify(!picture.activeFocus, "Tab " + i)
            }
        }

        // Opened by the keyboard, the special keys take it; Esc gives the keys back to the picture.
        function test_specialKeysOpenedByTheKeyboardTakeIt() {
            const session = TestRemotes.openVnc("Office Mac", "#30c030")
            session.shown = true
            const screen = createTemporaryObject(sessionMaker, stage, { session: session })
            const picture = TestItems.byKey(screen, "vnc-picture")
            tryVerify(() => picture.activeFocus)
            keyClick(Qt.Key_Home, Qt.ControlModifier | Qt.AltModifier)
            const tool = TestItems.byKey(TestItems.byKey(screen, "viewer-bar"), "vnc-tool-keys")
            tool.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            verify(session.keyboard !== null)
            verify(TestItems.byKey(screen, "typing-hide").activeFocus)
            keyClick(Qt.Key_Escape)
            verify(picture.activeFocus)
            session.closeKeyboard()
        }

        // From the special keys opened by the keyboard, after their Esc, the combination gives the keys back to the
        // picture, as Esc does.
        function test_theCombinationGivesTheKeysBackFromTheSpecialKeys() {
            const session = TestRemotes.openVnc("Office Mac", "#30c030")
            session.shown = true
            const screen = createTemporaryObject(sessionMaker, stage, { session: session })
            const picture = TestItems.byKey(screen, "vnc-picture")
            tryVerify(() => picture.activeFocus)
            keyClick(Qt.Key_Home, Qt.ControlModifier | Qt.AltModifier)
            TestItems.byKey(TestItems.byKey(screen, "viewer-bar"), "vnc-tool-keys").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const esc = TestItems.byKey(screen, "typing-key-Esc")
            for (let tabs = 0; tabs < 15 && !esc.activeFocus; ++tabs)
                keyClick(Qt.Key_Tab)
            verify(esc.activeFocus, "Tab reaches the special keys' Esc")
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Home, Qt.ControlModifier | Qt.AltModifier)
            verify(picture.activeFocus, "the picture has the keys")
            verify(!TestItems.byKey(screen, "viewer-bar").visible)
            session.closeKeyboard()
        }

        // With the tools open by the keys, a click on the picture folds them and reaches the remote, and the picture
        // takes the keys with it.
        function test_aClickOnThePictureGivesItTheKeysAndTheClick() {
            const session = TestRemotes.openVnc("Office Mac", "#30c030")
            session.shown = true
            const screen = createTemporaryObject(sessionMaker, stage, { session: session })
            const picture = TestItems.byKey(screen, "vnc-picture")
            tryVerify(() => picture.activeFocus)
            const bar = TestItems.byKey(screen, "viewer-bar")
            keyClick(Qt.Key_Home, Qt.ControlModifier | Qt.AltModifier)
            verify(focusIsIn(bar))
            TestRemotes.vncButtons(0)
            mouseClick(picture, picture.width / 4, picture.height / 2, Qt.LeftButton)
            verify(!bar.visible)
            verify(picture.activeFocus, "the picture has the keys")
            // Moves of the pointer that come before the press hold no button.
            const buttons = TestRemotes.vncButtons(0)
            verify(buttons.indexOf(1) >= 0, "the press reached the remote")
            compare(buttons.slice(buttons.indexOf(1)), [1, 0])
        }

        function test_theCombinationHandsTheKeysToTheToolsAndBack_data() {
            return [
                { tag: "Esc", key: Qt.Key_Escape, modifiers: Qt.NoModifier },
                { tag: "the combination again", key: Qt.Key_Home, modifiers: Qt.ControlModifier | Qt.AltModifier },
            ]
        }

        function test_theCombinationHandsTheKeysToTheToolsAndBack(data) {
            const session = TestRemotes.openVnc("Office Mac", "#30c030")
            session.shown = true
            const screen = createTemporaryObject(sessionMaker, stage, { session: session })
            const picture = TestItems.byKey(screen, "vnc-picture")
            tryVerify(() => picture.activeFocus)
            const bar = TestItems.byKey(screen, "viewer-bar")
            keyClick(Qt.Key_Home, Qt.ControlModifier | Qt.AltModifier)
            verify(bar.visible)
            verify(focusIsIn(bar), "the bar's first tool has the focus")
            keyClick(Qt.Key_Tab)
            verify(focusIsIn(bar), "Tab moves on through the bar")
            keyClick(data.key, data.modifiers)
            verify(picture.activeFocus)
            verify(!bar.visible)
            verify(TestItems.byKey(screen, "viewer-circle").Accessible.description.indexOf("Ctrl+Alt+Home") >= 0)
        }
    }
}
