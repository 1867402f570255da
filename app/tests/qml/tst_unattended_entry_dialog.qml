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
        UnattendedEntryDialog { colors: TestTheme.colors; look: TestTheme.look; deviceName: "Office laptop" }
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
    }
}
