// The shared controls: button kinds and their looks on the page and on the accent colour, texts kept as written,
// the keyboard focus ring, the field's borders, the permission cards holding their wrapped texts, and a page that
// scrolls to the control the focus moves to.
import QtQuick
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 600
    height: 400

    Component {
        id: buttonMaker
        VarNoButton { look: TestTheme.look }
    }
    Component {
        id: fieldMaker
        VarNoField { look: TestTheme.look; label: "Your name"; width: 300 }
    }
    Component {
        id: spyMaker
        SignalSpy {}
    }
    Component {
        id: frameMaker
        PageFrame {
            colors: TestTheme.colors
            look: TestTheme.look
            title: "Account"
            width: 600
            height: 400
            Repeater {
                model: 12
                VarNoButton {
                    required property int index
                    objectName: "row-" + index
                    look: TestTheme.look
                    text: "Row " + index
                }
            }
        }
    }
    Component {
        id: pickerMaker
        PermissionPicker { colors: TestTheme.colors; look: TestTheme.look; control: false }
    }

    TestCase {
        name: "CommonControls"
        when: windowShown

        function test_buttonKinds_data() {
            return [
                { tag: "filled", kind: VarNoButton.Filled, height: 56, fill: TestTheme.look.fill, text: TestTheme.look.fillText },
                { tag: "outlined", kind: VarNoButton.Outlined, height: 52, fill: TestTheme.look.outlineFill, text: TestTheme.look.outlineText },
                { tag: "quiet", kind: VarNoButton.Quiet, height: 44, fill: Qt.rgba(0, 0, 0, 0), text: TestTheme.look.quietText },
                { tag: "stop", kind: VarNoButton.Stop, height: 52, fill: TestTheme.look.stopFill, text: TestTheme.look.stopText },
            ]
        }

        function test_buttonKinds(data) {
            const button = createTemporaryObject(buttonMaker, stage, { kind: data.kind, text: "Quit VarNo" })
            compare(button.height, data.height)
            compare(button.background.color, data.fill)
            compare(button.contentItem.color, data.text)
            // Material would write it as "QUIT VARNO".
            compare(button.font.capitalization, Font.MixedCase)
            compare(button.Accessible.name, "Quit VarNo")
            const clicks = createTemporaryObject(spyMaker, stage, { target: button, signalName: "clicked" })
            mouseClick(button)
            compare(clicks.count, 1)
        }

        // Too narrow for its label, a button of each kind shows the label whole on more lines and grows around it.
        function test_aLabelTooLongForTheButtonWraps_data() {
            return [
                { tag: "filled", kind: VarNoButton.Filled },
                { tag: "outlined", kind: VarNoButton.Outlined },
                { tag: "quiet", kind: VarNoButton.Quiet },
                { tag: "stop", kind: VarNoButton.Stop },
            ]
        }

        function test_aLabelTooLongForTheButtonWraps(data) {
            const button = createTemporaryObject(buttonMaker, stage,
                                                 { kind: data.kind, text: "Create a QR and 12-digit code", width: 150 })
            waitForRendering(button)
            // The texts drawn inside the button, whatever draws them.
            const texts = []
            const find = item => {
                if (item.text === button.text && item.truncated !== undefined)
                    texts.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    find(item.children[i])
            }
            find(button.contentItem)
            compare(texts.length, 1)
            const label = texts[0]
            verify(!label.truncated, "the label is cut")
            verify(label.lineCount > 1)
            const drawn = label.mapToItem(button, (label.width - label.contentWidth) / 2, (label.height - label.contentHeight) / 2)
            verify(drawn.x >= 0 && drawn.x + label.contentWidth <= button.width, "the label reaches past the sides")
            verify(drawn.y >= 0 && drawn.y + label.contentHeight <= button.height,
                   "lines from " + drawn.y + " to " + (drawn.y + label.contentHeight) + " in a button " + button.height + " high")
        }

        function test_onAccentLook() {
            const button = createTemporaryObject(buttonMaker, stage, { look: TestTheme.onAccentLook })
            compare(button.background.color, TestTheme.colors.onAccentButton)
            compare(button.contentItem.color, TestTheme.colors.onAccentButtonText)
            button.enabled = false
            compare(button.background.color, TestTheme.onAccentLook.fillDisabled)
            compare(button.contentItem.color, TestTheme.onAccentLook.fillTextDisabled)
        }

        // Each card is as tall as its title and description at the width it gets, also when the picker narrows
        // after its first layout; side by side, both cards of the row take the taller one's height.
        function test_permissionCardsHoldTheirTexts_data() {
            return [
                { tag: "side by side, wide", sideBySide: true, first: 580, width: 580 },
                { tag: "side by side, narrow", sideBySide: true, first: 320, width: 320 },
                { tag: "side by side, narrowed", sideBySide: true, first: 580, width: 320 },
                { tag: "stacked, narrowed", sideBySide: false, first: 580, width: 200 },
                { tag: "stacked, then side by side", sideBySide: true, stackedFirst: true, first: 400, width: 400 },
            ]
        }

        function test_permissionCardsHoldTheirTexts(data) {
            const picker = createTemporaryObject(pickerMaker, stage,
                                                 { sideBySide: data.sideBySide && !data.stackedFirst, width: data.first })
            waitForRendering(picker)
            // A frame comes only when something changed; waiting for one otherwise lasts the whole timeout.
            if (picker.width !== data.width || picker.sideBySide !== data.sideBySide) {
                picker.width = data.width
                picker.sideBySide = data.sideBySide
                waitForRendering(picker)
            }
            const cards = [findChild(picker, "permission-view-only"), findChild(picker, "permission-control")]
            for (const card of cards) {
                const texts = findChild(card, "permission-texts")
                verify(texts.height > 0)
                tryVerify(() => card.height >= texts.height + 32, 2000,
                          card.objectName + ": " + card.height + " for texts of " + texts.height)
            }
            if (data.sideBySide)
                compare(cards[0].height, cards[1].height)
        }

        // A ring clear of the button, in either look, that leaves the button's own size and border as they were.
        function test_keyboardFocusDrawsARing_data() {
            return [
                { tag: "filled on the page", kind: VarNoButton.Filled, look: TestTheme.look },
                { tag: "outlined on the page", kind: VarNoButton.Outlined, look: TestTheme.look },
                { tag: "quiet on the page", kind: VarNoButton.Quiet, look: TestTheme.look },
                { tag: "filled on the accent", kind: VarNoButton.Filled, look: TestTheme.onAccentLook },
            ]
        }

        function test_keyboardFocusDrawsARing(data) {
            const button = createTemporaryObject(buttonMaker, stage,
                                                 { kind: data.kind, look: data.look, text: "Approve", x: 20, y: 20 })
            const ring = findChild(button, "button-focus-ring")
            verify(ring)
            verify(!ring.visible)
            const before = [button.width, button.height, button.background.border.width]
            button.forceActiveFocus(Qt.TabFocusReason)
            verify(button.visualFocus)
            verify(ring.visible)
            compare(ring.border.color, data.look.focusRing)
            verify(ring.width >= button.width + 8 && ring.height >= button.height + 8)
            compare([button.width, button.height, button.background.border.width], before)
        }

        function inView(frame, item) {
            const scroller = TestItems.byKey(frame, "page-scroller")
            const top = item.mapToItem(scroller, 0, 0).y
            return top >= 0 && top + item.height <= scroller.height
        }

        // A screen reader reports a control scrolled away as not showing: the focus brings it into view.
        function test_focusScrollsTheControlIntoView() {
            const frame = createTemporaryObject(frameMaker, stage)
            waitForRendering(frame)
            const last = TestItems.byKey(frame, "row-11")
            const first = TestItems.byKey(frame, "row-0")
            verify(!inView(frame, last))
            last.forceActiveFocus(Qt.TabFocusReason)
            tryVerify(() => inView(frame, last))
            first.forceActiveFocus(Qt.BacktabFocusReason)
            tryVerify(() => inView(frame, first))
        }

        function test_fieldBorders() {
            const field = createTemporaryObject(fieldMaker, stage)
            compare(field.background.border.width, 1)
            compare(field.background.border.color, TestTheme.look.fieldBorder)
            field.forceActiveFocus()
            compare(field.background.border.width, 2)
            compare(field.background.border.color, TestTheme.look.fieldFocusBorder)
            compare(field.Accessible.name, "Your name")
        }
    }
}
