// The app's dialogs share one look: the themed card, its answers in one row along the bottom, level with each
// other and clear of the card's edges.
import QtQuick
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 800
    height: 700

    Component {
        id: nameMaker
        NameDialog { colors: TestTheme.colors; look: TestTheme.look; title: "Your name"; initial: "Noy" }
    }
    Component {
        id: heardFromMaker
        HeardFromDialog { colors: TestTheme.colors; look: TestTheme.look }
    }
    Component {
        id: entryMaker
        UnattendedEntryDialog { colors: TestTheme.colors; look: TestTheme.look; deviceName: "Office laptop" }
    }
    Component {
        id: deleteMaker
        DeleteEntriesDialog { colors: TestTheme.colors; look: TestTheme.look }
    }
    Component {
        id: linkMaker
        LinkOffer { colors: TestTheme.colors; look: TestTheme.look; link: "https://varno.example/j/123456789012" }
    }

    TestCase {
        name: "Dialogs"
        when: windowShown

        function test_oneLookAndOneButtonRow_data() {
            return [
                { tag: "name", maker: nameMaker, keys: ["name-dialog-cancel", "name-dialog-done"] },
                { tag: "heard from", maker: heardFromMaker, keys: ["heard-from-skip"] },
                { tag: "entry", maker: entryMaker, keys: ["entry-cancel", "entry-enter"] },
                { tag: "delete entries", maker: deleteMaker, keys: ["entry-delete-cancel", "entry-delete-confirm"] },
                { tag: "link offer", maker: linkMaker, keys: ["link-offer-decline", "link-offer-join"] },
            ]
        }

        function test_oneLookAndOneButtonRow(data) {
            const dialog = createTemporaryObject(data.maker, stage)
            verify(dialog)
            dialog.open()
            tryCompare(dialog, "opened", true)
            compare(dialog.background.color, TestTheme.colors.surface)
            compare(dialog.background.radius, 20)
            let middle = -1
            let bottom = 0
            let right = 0
            for (const key of data.keys) {
                const button = TestItems.byKey(dialog.footer, key)
                verify(button, key)
                const corner = button.mapToItem(dialog.background, button.width, button.height)
                if (middle < 0)
                    middle = corner.y - button.height / 2
                compare(corner.y - button.height / 2, middle, key + " sits level with the first answer")
                bottom = Math.max(bottom, corner.y)
                right = Math.max(right, corner.x)
            }
            verify(dialog.background.height - bottom >= 16, "room under the answers")
            verify(dialog.background.width - right >= 16, "room right of the answers")
            verify(right > dialog.background.width / 2, "the answers sit on the right")
        }
    }
}
