// The share page and panel over a fake share: copying the code, the code's expiry on screen, the name dialog.
import QtQuick
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 800
    height: 1000

    Component {
        id: panelMaker
        ShareFlowPanel { colors: TestTheme.colors; look: TestTheme.look; width: 700 }
    }
    Component {
        id: pageMaker
        ShareFlowPage { colors: TestTheme.colors; look: TestTheme.look; width: 600; height: 1000 }
    }
    Component {
        id: dialogMaker
        NameDialog { colors: TestTheme.colors; look: TestTheme.look; title: "Name the person asking will see" }
    }
    Component {
        id: spyMaker
        SignalSpy {}
    }

    TestCase {
        name: "SharePage"
        when: windowShown

        function byKey(item, key) {
            if (item.objectName === key)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = byKey(item.children[i], key)
                if (found)
                    return found
            }
            return null
        }

        function test_copyCodePutsItWithoutSpaces_data() {
            return [{ tag: "panel", maker: panelMaker }, { tag: "page", maker: pageMaker }]
        }

        function test_copyCodePutsItWithoutSpaces(data) {
            const flow = TestSharing.waitingFlow(600000, "123456789012")
            const view = createTemporaryObject(data.maker, stage, { flow: flow })
            waitForRendering(view)
            compare(byKey(view, "share-code").text, "1234 5678 9012")
            const said = createTemporaryObject(spyMaker, stage, { target: view, signalName: "said" })
            TestSharing.setClipboardText("")
            const copy = byKey(view, "share-copy-code")
            verify(copy.enabled)
            mouseClick(copy)
            compare(TestSharing.clipboardText(), "123456789012")
            compare(said.count, 1)
            compare(said.signalArguments[0][0], "Code copied")
            mouseClick(byKey(view, "share-send-link"))
            compare(TestSharing.clipboardText(), TestSharing.link())
        }

        function test_expiredCodeCannotBeCopiedAndItsQrFades_data() {
            return [{ tag: "panel", maker: panelMaker }, { tag: "page", maker: pageMaker }]
        }

        // The countdown ticks each whole second; the expiry half a second after the third tick is seen only by
        // the alarm 50 ms after it.
        function test_expiredCodeCannotBeCopiedAndItsQrFades(data) {
            const flow = TestSharing.waitingFlow(3500, "123456789012")
            const view = createTemporaryObject(data.maker, stage, { flow: flow })
            waitForRendering(view)
            const copyCode = byKey(view, "share-copy-code")
            const copyLink = byKey(view, "share-send-link")
            const qr = byKey(view, "share-qr")
            TestSharing.advance(3549)
            verify(copyCode.enabled)
            verify(copyLink.enabled)
            compare(qr.opacity, 1)
            TestSharing.advance(1)
            verify(!copyCode.enabled)
            verify(!copyLink.enabled)
            compare(qr.opacity, 0.15)
            verify(byKey(view, "share-renew").enabled)
            compare(byKey(view, "share-expired").text, "Expired. Press Create new")
            TestSharing.setClipboardText("kept")
            mouseClick(copyCode)
            compare(TestSharing.clipboardText(), "kept")
        }

        function test_aShareWithoutExpiryWorksOnce() {
            const flow = TestSharing.waitingFlow(-1, "123456789")
            const view = createTemporaryObject(panelMaker, stage, { flow: flow })
            compare(byKey(view, "share-code").text, "123 456 789")
            compare(byKey(view, "share-expiry").text, "Works once")
        }

        function test_nameDialogRules_data() {
            return [
                { tag: "blanks cannot be confirmed", typed: "   ", named: null },
                { tag: "blanks around are trimmed", typed: "  Ann Lee  ", named: "Ann Lee" },
                { tag: "a Thai name", typed: "สมชาย", named: "สมชาย" },
            ]
        }

        function test_nameDialogRules(data) {
            const dialog = createTemporaryObject(dialogMaker, stage)
            const named = createTemporaryObject(spyMaker, stage, { target: dialog, signalName: "named" })
            dialog.open()
            tryCompare(dialog, "opened", true)
            const field = byKey(dialog.contentItem, "name-dialog-field")
            verify(field.activeFocus)
            field.text = data.typed
            const done = byKey(dialog.footer, "name-dialog-done")
            compare(done.enabled, data.named !== null)
            keyClick(Qt.Key_Return)
            if (data.named === null) {
                compare(named.count, 0)
                verify(dialog.visible)
                mouseClick(done)
                compare(named.count, 0)
            } else {
                compare(named.count, 1)
                compare(named.signalArguments[0][0], data.named)
                tryCompare(dialog, "visible", false)
            }
        }

        function test_nameDialogStartsWithTheGivenName() {
            const dialog = createTemporaryObject(dialogMaker, stage, { initial: "Somchai" })
            dialog.open()
            tryCompare(dialog, "opened", true)
            compare(byKey(dialog.contentItem, "name-dialog-field").text, "Somchai")
        }
    }
}
