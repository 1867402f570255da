// The share page and panel over a fake share: copying the code, the code's expiry on screen, the name dialog.
import QtQuick
import QtQuick.Controls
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
    Component {
        id: shortPageMaker
        ShareFlowPage { colors: TestTheme.colors; look: TestTheme.look; width: 800; height: 480 }
    }
    Component {
        id: stackMaker
        StackView {
            width: 600
            height: 800
            initialItem: Item {}
        }
    }
    Component {
        id: coverMaker
        Item {}
    }

    TestCase {
        name: "SharePage"
        when: windowShown

        function test_copyCodePutsItWithoutSpaces_data() {
            return [{ tag: "panel", maker: panelMaker }, { tag: "page", maker: pageMaker }]
        }

        function test_copyCodePutsItWithoutSpaces(data) {
            const flow = TestSharing.waitingFlow(600000, "123456789012")
            const view = createTemporaryObject(data.maker, stage, { flow: flow })
            waitForRendering(view)
            const code = TestItems.byKey(view, "share-code")
            compare(code.text, "1234 5678 9012")
            mouseDoubleClickSequence(code, 4, code.height / 2)
            compare(code.selectedText, "1234", "a group of the code can be selected")
            const said = createTemporaryObject(spyMaker, stage, { target: view, signalName: "said" })
            TestSharing.setClipboardText("")
            const copy = TestItems.byKey(view, "share-copy-code")
            verify(copy.enabled)
            mouseClick(copy)
            compare(TestSharing.clipboardText(), "123456789012")
            compare(said.count, 1)
            compare(said.signalArguments[0][0], "Code copied")
            mouseClick(TestItems.byKey(view, "share-send-link"))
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
            const copyCode = TestItems.byKey(view, "share-copy-code")
            const copyLink = TestItems.byKey(view, "share-send-link")
            const qr = TestItems.byKey(view, "share-qr")
            TestSharing.advance(3549)
            verify(copyCode.enabled)
            verify(copyLink.enabled)
            compare(qr.opacity, 1)
            compare(TestItems.byKey(view, "share-status").text, "Waiting for someone")
            TestSharing.advance(1)
            compare(TestItems.byKey(view, "share-status").text, "Code expired")
            verify(!copyCode.enabled)
            verify(!copyLink.enabled)
            compare(qr.opacity, 0.15)
            verify(TestItems.byKey(view, "share-renew").enabled)
            compare(TestItems.byKey(view, "share-expired").text, "Expired. Press Create new")
            TestSharing.setClipboardText("kept")
            mouseClick(copyCode)
            compare(TestSharing.clipboardText(), "kept")
        }

        function test_anEndedSharePageLeavesWhereverItIsInTheStack_data() {
            return [{ tag: "on top", covered: false }, { tag: "under another page", covered: true }]
        }

        function test_anEndedSharePageLeavesWhereverItIsInTheStack(data) {
            const flow = TestSharing.waitingFlow(600000, "123456789012")
            const stack = createTemporaryObject(stackMaker, stage)
            stack.push(pageMaker, { flow: flow }, StackView.Immediate)
            if (data.covered)
                stack.push(coverMaker, {}, StackView.Immediate)
            flow.stop()
            if (data.covered) {
                compare(stack.depth, 3)
                stack.pop(StackView.Immediate)
            }
            tryCompare(stack, "depth", 1)
            tryCompare(stack, "busy", false)
        }

        // A request that comes while the page shows its top brings the decision into view.
        function test_aNewRequestScrollsTheDecisionIntoView() {
            const flow = TestSharing.waitingFlow(600000, "123456789012")
            const page = createTemporaryObject(shortPageMaker, stage, { flow: flow })
            waitForRendering(page)
            TestSharing.ask("Nok")
            compare(flow.stage, ShareFlow.Deciding)
            const approve = TestItems.byKey(page, "share-approve")
            const decline = TestItems.byKey(page, "share-decline")
            tryVerify(() => {
                const top = approve.mapToItem(page, 0, 0).y
                return top >= 0 && top + approve.height <= page.height
            }, 5000, "the approve button is in view")
            const top = decline.mapToItem(page, 0, 0).y
            verify(top >= 0 && top + decline.height <= page.height, "the decline button is in view")
        }

        function test_theRequestsDecisionAsksToBeSeenInThePanel() {
            const flow = TestSharing.waitingFlow(600000, "123456789012")
            const panel = createTemporaryObject(panelMaker, stage, { flow: flow })
            const wanted = createTemporaryObject(spyMaker, stage, { target: panel, signalName: "wantsView" })
            waitForRendering(panel)
            TestSharing.ask("Nok")
            tryVerify(() => wanted.count > 0)
            compare(wanted.signalArguments[wanted.count - 1][0].objectName, "share-decision")
        }

        function test_aShareWithoutExpiryWorksOnce() {
            const flow = TestSharing.waitingFlow(-1, "123456789")
            const view = createTemporaryObject(panelMaker, stage, { flow: flow })
            compare(TestItems.byKey(view, "share-code").text, "123 456 789")
            compare(TestItems.byKey(view, "share-expiry").text, "Works once")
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
            const field = TestItems.byKey(dialog.contentItem, "name-dialog-field")
            verify(field.activeFocus)
            field.text = data.typed
            const done = TestItems.byKey(dialog.footer, "name-dialog-done")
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
            compare(TestItems.byKey(dialog.contentItem, "name-dialog-field").text, "Somchai")
        }
    }
}
