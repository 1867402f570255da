// The special keys: modifiers held until the next key, shortcuts sent in order, and the Ctrl+Alt+Del tile only
// where it can be sent.
import QtQuick
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 800
    height: 400

    Component {
        id: panelMaker
        PhoneKeyboardPanel {
            y: 300
            width: 800
            colors: TestTheme.colors
        }
    }

    TestCase {
        name: "ViewerKeyboardPanel"
        when: windowShown

        // The shortcut panel is a popup: it lies outside the strip's children.
        function openShortcuts(strip) {
            let popup = null
            for (let i = 0; i < strip.data.length; ++i)
                if (strip.data[i].objectName === "typing-shortcuts")
                    popup = strip.data[i]
            tryCompare(popup, "opened", true)
            return popup.contentItem
        }

        // The mark "ก/A" is drawn in a face that keeps the Thai letter's loop, not in one where it reads "n/A".
        function test_theLanguageMarkKeepsItsLoopedLetter() {
            const strip = createTemporaryObject(panelMaker, stage, { panel: TestTools.keyboard(false, false) })
            const key = TestItems.byKey(strip, "typing-language")
            verify(key.visible)
            compare(key.contentItem.text, "ก/A")
            compare(key.contentItem.fontInfo.family, "Noto Looped Thai")
        }

        function test_keySequences_data() {
            return [
                { tag: "hold Ctrl, then ⌫", mac: false,
                  taps: ["typing-key-Ctrl", "typing-hold-Ctrl", "typing-key-⌫"], sent: "e0+ 2a+ 2a- e0-" },
                { tag: "hold Shift, then Ctrl + C", mac: false,
                  taps: ["typing-key-Shift", "typing-hold-Shift", "typing-key-Ctrl", "typing-shortcut-Ctrl + C"],
                  sent: "e1+ e0+ 6+ 6- e0- e1-" },
                { tag: "⌘ C on a Mac", mac: true,
                  taps: ["typing-key-⌘ Cmd", "typing-shortcut-⌘ C"], sent: "e0+ 6+ 6- e0-" },
            ]
        }

        function test_keySequences(data) {
            const strip = createTemporaryObject(panelMaker, stage, { panel: TestTools.keyboard(data.mac, false) })
            for (const key of data.taps) {
                const item = TestItems.byKey(strip, key) ?? TestItems.byKey(openShortcuts(strip), key)
                verify(item, key)
                waitForRendering(item)  // the shortcut panel has come in
                mouseClick(item)
            }
            compare(TestTools.sent(), data.sent)
        }

        function test_ctrlAltDelOnlyWhereItCanBeSent_data() {
            return [{ tag: "without", offered: false, tiles: 5 }, { tag: "with", offered: true, tiles: 6 }]
        }

        function test_ctrlAltDelOnlyWhereItCanBeSent(data) {
            const strip = createTemporaryObject(panelMaker, stage, { panel: TestTools.keyboard(false, data.offered) })
            mouseClick(TestItems.byKey(strip, "typing-key-Ctrl"))
            const shortcuts = openShortcuts(strip)
            compare(strip.panel.shortcuts.length, data.tiles)
            compare(TestItems.byKey(shortcuts, "typing-shortcut-Ctrl+Alt+Del") !== null, data.offered)
            compare(TestItems.byKey(shortcuts, "typing-hold-Ctrl").Accessible.name, "Hold Ctrl, With the next key")
        }

        // Leaving the front, keyboard capture lets go of every key on the remote: the held Ctrl goes dark without a
        // second key-up, and the next key goes alone.
        function test_leavingTheFrontForgetsTheHeldKeys() {
            const strip = createTemporaryObject(panelMaker, stage, { panel: TestTools.keyboard(false, false) })
            strip.panel.inFront = true
            mouseClick(TestItems.byKey(strip, "typing-key-Ctrl"))
            const hold = TestItems.byKey(openShortcuts(strip), "typing-hold-Ctrl")
            waitForRendering(hold)
            mouseClick(hold)
            verify(strip.panel.lit[0])
            strip.panel.inFront = false
            verify(!strip.panel.lit[0])
            strip.panel.inFront = true
            mouseClick(TestItems.byKey(strip, "typing-key-⌫"))
            compare(TestTools.sent(), "e0+ 2a+ 2a-")
        }

        // The keys act without taking the keyboard from the remote screen.
        function test_keysLeaveTheFocusWhereItWas() {
            const strip = createTemporaryObject(panelMaker, stage, { panel: TestTools.keyboard(false, false) })
            const remote = createTemporaryQmlObject("import QtQuick; Item { focus: true }", stage)
            remote.forceActiveFocus()
            mouseClick(TestItems.byKey(strip, "typing-key-Tab"))
            mouseClick(TestItems.byKey(strip, "typing-key-Ctrl"))
            const copy = TestItems.byKey(openShortcuts(strip), "typing-shortcut-Ctrl + C")
            waitForRendering(copy)
            mouseClick(copy)
            compare(TestTools.sent(), "2b+ 2b- e0+ 6+ 6- e0-")
            verify(remote.activeFocus)
        }
    }
}
