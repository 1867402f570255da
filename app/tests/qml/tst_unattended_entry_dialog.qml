// The entry dialog of an own device: however it closes, the other device's password leaves with it, so that the
// closed dialog holds nothing of it until the next ask fills it in again.
import QtQuick
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 800
    height: 700

    Component {
        id: dialogMaker
        UnattendedEntryDialog {
            colors: TestTheme.colors
            look: TestTheme.look
            deviceName: "Office laptop"
            // The program's style fades a dialog out, as this one does.
            exit: Transition { NumberAnimation { property: "opacity"; to: 0; duration: 200 } }
        }
    }

    TestCase {
        name: "UnattendedEntryDialog"
        when: windowShown

        function test_thePasswordLeavesWithTheDialog_data() {
            return [
                { tag: "cancelled", key: "entry-cancel" },
                { tag: "entered", key: "entry-enter" },
                { tag: "approval asked for instead", key: "entry-ask-approval" },
                { tag: "closed from outside", key: "" },
            ]
        }

        function test_thePasswordLeavesWithTheDialog(data) {
            const dialog = createTemporaryObject(dialogMaker, stage, { secret: "Plum-Kettle-83" })
            dialog.open()
            tryCompare(dialog, "opened", true)
            const password = TestItems.byKey(dialog.contentItem, "entry-password")
            const code = TestItems.byKey(dialog.contentItem, "entry-code")
            compare(password.text, "Plum-Kettle-83")
            code.text = "123456"
            if (data.key === "") {
                dialog.close()
            } else {
                const button = TestItems.byKey(dialog.contentItem, data.key) || TestItems.byKey(dialog.footer, data.key)
                verify(button.enabled)
                button.clicked()
            }
            tryCompare(dialog, "visible", false)
            compare(password.text, "")
            compare(code.text, "")
            compare(dialog.secret, "")
        }

        // A close without an answer is told as the dialog begins to close, not once it has faded out: a Remote
        // pressed meanwhile starts the next ask instead of finding this one still open.
        function test_aCloseWithoutAnAnswerIsToldAsItBegins_data() {
            return [
                { tag: "cancelled", key: "entry-cancel", told: ["dismissed", "closed"] },
                { tag: "closed from outside", key: "", told: ["dismissed", "closed"] },
                { tag: "entered", key: "entry-enter", told: ["enterWith", "closed"] },
                { tag: "approval asked for instead", key: "entry-ask-approval", told: ["askForApproval", "closed"] },
            ]
        }

        function test_aCloseWithoutAnAnswerIsToldAsItBegins(data) {
            const dialog = createTemporaryObject(dialogMaker, stage)
            const told = []
            dialog.dismissed.connect(() => told.push("dismissed"))
            dialog.enterWith.connect(() => told.push("enterWith"))
            dialog.askForApproval.connect(() => told.push("askForApproval"))
            dialog.closed.connect(() => told.push("closed"))
            // Twice, so that an answer of the first opening leaves no mark on the second.
            for (let round = 0; round < 2; ++round) {
                told.length = 0
                dialog.secret = "Plum-Kettle-83"
                dialog.open()
                tryCompare(dialog, "opened", true)
                TestItems.byKey(dialog.contentItem, "entry-code").text = "123456"
                if (data.key === "") {
                    dialog.close()
                } else {
                    const button = TestItems.byKey(dialog.contentItem, data.key) || TestItems.byKey(dialog.footer, data.key)
                    button.clicked()
                }
                compare(told.slice(0, 1), data.told.slice(0, 1), "told before the dialog has faded out")
                verify(dialog.visible, "still fading out")
                tryCompare(dialog, "visible", false)
                compare(told, data.told)
            }
        }
    }
}
