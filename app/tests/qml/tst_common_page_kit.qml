// The page kit's cards and layout pieces: the card of the other side with its lines in the user's language, the
// device's last picture, the grid of equal cells, the labelled field, and the permission choice by keyboard.
import QtQuick
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 600
    height: 800

    Component {
        id: peerMaker
        PeerCard {
            colors: TestTheme.colors
            look: TestTheme.look
            width: 400
            label: "Sharer"
            name: "Ann"
            os: "Windows"
            appVersion: "1.4.0"
        }
    }
    Component {
        id: snapshotMaker
        DeviceSnapshot { colors: TestTheme.colors; width: 300 }
    }
    Component {
        id: gridMaker
        EqualHeightGrid {
            width: 412
            columns: 2
            Rectangle { objectName: "cell-0"; implicitHeight: 40 }
            Rectangle { objectName: "cell-1"; implicitHeight: 90 }
            Rectangle { objectName: "cell-2"; implicitHeight: 30 }
            Rectangle { objectName: "cell-3"; implicitHeight: 30 }
            Rectangle { objectName: "cell-4"; implicitHeight: 50 }
        }
    }
    Component {
        id: repeatedGridMaker
        EqualHeightGrid {
            id: repeated
            property int count: 0
            columns: 4
            Repeater {
                model: repeated.count
                Rectangle {
                    required property int index
                    objectName: "cell-" + index
                    implicitHeight: 40 + 10 * index
                }
            }
        }
    }
    Component {
        id: labeledMaker
        LabeledField {
            look: TestTheme.look
            width: 300
            label: "Name the person asking will see"
            VarNoField { look: TestTheme.look; label: "Name the person asking will see" }
        }
    }

    Component {
        id: choiceMaker
        Column {
            id: owner
            property bool control: false
            width: 400
            VarNoButton { objectName: "before"; look: TestTheme.look; text: "Before" }
            PermissionPicker {
                width: 400
                colors: TestTheme.colors
                look: TestTheme.look
                control: owner.control
                onChosen: chosen => owner.control = chosen
            }
        }
    }
    Component {
        id: spyMaker
        SignalSpy {}
    }
    Component {
        id: scrollerMaker
        PageScroller {
            width: 300
            height: 200
            contentHeight: column.height
            Column {
                id: column
                Rectangle { objectName: "above"; width: 300; height: 500 }
                Rectangle { objectName: "asks"; width: 300; height: 40 }
                Rectangle { objectName: "below"; width: 300; height: 100 }
            }
        }
    }

    Component {
        id: focusScrollerMaker
        PageScroller {
            width: 300
            height: 200
            contentHeight: focusColumn.height
            Column {
                id: focusColumn
                VarNoButton { objectName: "top"; look: TestTheme.look; text: "Top" }
                Rectangle { objectName: "above"; width: 300; height: 600 }
                Rectangle { objectName: "asks"; width: 300; height: 40 }
                Rectangle { objectName: "below"; width: 300; height: 100 }
            }
        }
    }
    Component {
        id: switchScrollerMaker
        PageScroller {
            width: 300
            height: 200
            contentHeight: switchColumn.height
            Column {
                id: switchColumn
                Rectangle { width: 300; height: 180 }
                VarNoSwitch { objectName: "switch"; text: "Share the clipboard" }
                Rectangle { width: 300; height: 400 }
            }
        }
    }

    TestCase {
        name: "PageKit"
        when: windowShown

        function test_peerCardLines_data() {
            return [
                { tag: "a computer", kind: "คอมพิวเตอร์", device: "Office", line: "Device: Computer · Windows" },
                { tag: "a phone or tablet", kind: "มือถือหรือแท็บเล็ต", device: "Nok's phone",
                  line: "Device: Phone or tablet · Windows" },
                { tag: "an unknown word as it came", kind: "robot", device: "", line: "Device: robot · Windows" },
            ]
        }

        function test_peerCardLines(data) {
            const card = createTemporaryObject(peerMaker, stage, { kind: data.kind, deviceName: data.device })
            compare(TestItems.byKey(card, "peer-name").text, "Ann")
            compare(TestItems.byKey(card, "peer-device-name").visible, data.device !== "")
            compare(TestItems.byKey(card, "peer-device-line").text, data.line)
            compare(TestItems.byKey(card, "peer-app-line").text, "App: VarNo 1.4.0")
            compare(TestItems.byKey(card, "device-snapshot-picture").visible, false, "no snapshot without a picture")
        }

        function test_snapshotThatIsNoPictureIsAnEmptyBoxOfItsHeight() {
            const box = createTemporaryObject(snapshotMaker, stage,
                                              { picture: "data:image/jpeg;base64,bm90IGEganBlZw==", pictureHeight: 84 })
            compare(box.height, 84)
            compare(box.color, TestTheme.colors.track)
            const none = createTemporaryObject(snapshotMaker, stage, { picture: "data:image/jpeg;base64,bm90" })
            compare(none.height, 0, "without a height a box with nothing to show takes no room")
        }

        function test_equalHeightGridFillsRowsOfEqualCells() {
            const grid = createTemporaryObject(gridMaker, stage)
            waitForRendering(grid)
            const cells = [0, 1, 2, 3, 4].map(i => TestItems.byKey(grid, "cell-" + i))
            compare(cells[0].width, 200)
            compare(cells[4].width, 200, "the last row's lone cell keeps its column's width")
            compare(cells[0].height, 90)
            compare(cells[1].height, 90)
            compare(cells[2].height, 30)
            compare(cells[2].y, 90 + 12)
            compare(cells[4].y, 90 + 12 + 30 + 12)
        }

        // The home page's content is 1040 wide in a window of 1120 and 944 in one of 1024, four columns either way.
        function test_aShortRowKeepsTheColumnWidth_data() {
            const rows = []
            for (const width of [1040, 944])
                for (const count of [1, 2, 4, 5])
                    rows.push({ tag: count + " cells at " + width, width: width, count: count })
            return rows
        }

        function test_aShortRowKeepsTheColumnWidth(data) {
            const grid = createTemporaryObject(repeatedGridMaker, stage, { width: data.width, count: data.count })
            waitForRendering(grid)
            const column = (data.width - 3 * 12) / 4
            for (let i = 0; i < data.count; ++i) {
                const cell = TestItems.byKey(grid, "cell-" + i)
                fuzzyCompare(cell.width, column, 0.5, "cell " + i + "'s width")
                fuzzyCompare(cell.x, (i % 4) * (column + 12), 0.5, "cell " + i + "'s place in its row")
                compare(cell.y, i < 4 ? 0 : 40 + 10 * 3 + 12, "cell " + i + "'s row")
            }
            compare(grid.implicitHeight, data.count > 4 ? 40 + 10 * 3 + 12 + 40 + 10 * 4 : 40 + 10 * (data.count - 1),
                    "the empty cells take no height")
        }

        // Cells that come after the grid is made still take the places before the empty ones.
        function test_cellsAddedLaterKeepTheirOrderAndWidth() {
            const grid = createTemporaryObject(repeatedGridMaker, stage, { width: 1040, count: 1 })
            waitForRendering(grid)
            const column = (1040 - 3 * 12) / 4
            for (const count of [2, 3, 6, 1]) {
                grid.count = count
                waitForRendering(grid)
                for (let i = 0; i < count; ++i) {
                    const cell = TestItems.byKey(grid, "cell-" + i)
                    fuzzyCompare(cell.width, column, 0.5, count + " cells: cell " + i + "'s width")
                    fuzzyCompare(cell.x, (i % 4) * (column + 12), 0.5, count + " cells: cell " + i + "'s place")
                }
            }
        }

        function test_permissionChoiceByKeyboard() {
            const owner = createTemporaryObject(choiceMaker, stage)
            const viewOnly = TestItems.byKey(owner, "permission-view-only")
            const canControl = TestItems.byKey(owner, "permission-control")
            TestItems.byKey(owner, "before").forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(viewOnly.activeFocus, "Tab reaches the cards")
            verify(TestItems.byKey(viewOnly, "permission-focus").visible)
            keyClick(Qt.Key_Right)
            verify(owner.control)
            verify(canControl.activeFocus)
            keyClick(Qt.Key_Up)
            verify(!owner.control)
            verify(viewOnly.activeFocus)
            keyClick(Qt.Key_Down)
            verify(owner.control)
            const picker = canControl.parent
            const chosen = createTemporaryObject(spyMaker, stage, { target: picker, signalName: "chosen" })
            keyClick(Qt.Key_Space)
            compare(chosen.count, 1)
            compare(chosen.signalArguments[0][0], true)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(viewOnly.activeFocus)
            keyClick(Qt.Key_Space)
            compare(chosen.signalArguments[1][0], false)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(TestItems.byKey(owner, "before").activeFocus, "Shift+Tab leaves the choice")
        }

        // A part that asks to be seen stays in view while the page settles, and once it has gone the page goes back
        // to where it was.
        function test_aPartIsKeptInViewUntilItGoes() {
            const scroller = createTemporaryObject(scrollerMaker, stage)
            const asks = TestItems.byKey(scroller, "asks")
            scroller.bringIntoView(asks, PageScroller.Asked)
            compare(scroller.contentY, 500 + 40 - 200 + 16)
            TestItems.byKey(scroller, "below").height = 150
            waitForRendering(scroller)
            compare(scroller.contentY, 500 + 40 - 200 + 16, "a change below keeps the part where it is")
            TestItems.byKey(scroller, "above").height = 550
            tryCompare(scroller, "contentY", 550 + 40 - 200 + 16, 5000, "a change above keeps the part in view")
            asks.visible = false
            TestItems.byKey(scroller, "below").height = 120
            tryCompare(scroller, "contentY", 0, 5000, "the part gone, the page is back where it was")
        }

        // The user tabs to a control above a part that asked to be seen: the focused control stays in view when the
        // page grows, as after a scroll by the user, and the page does not snap back to the part.
        function test_aFocusMoveEndsTheKeepingOfAPartInView() {
            const scroller = createTemporaryObject(focusScrollerMaker, stage)
            waitForRendering(scroller)
            const asks = TestItems.byKey(scroller, "asks")
            scroller.bringIntoView(asks, PageScroller.Asked)
            compare(scroller.contentY, asks.y + asks.height - 200 + 16)
            const top = TestItems.byKey(scroller, "top")
            top.forceActiveFocus(Qt.TabFocusReason)
            compare(scroller.contentY, 0)
            TestItems.byKey(scroller, "below").height = 120
            waitForRendering(scroller)
            compare(scroller.contentY, 0, "the page stays with the focused control")
            asks.visible = false
            waitForRendering(scroller)
            compare(scroller.contentY, 0, "nor does it go back anywhere when the part goes")
        }

        // A switch half out of view takes the focus on the press that toggles it: the page stays still under the
        // pointer, so the release lands on the switch too.
        function test_aPressThatTakesTheFocusLeavesThePageStill() {
            const scroller = createTemporaryObject(switchScrollerMaker, stage)
            waitForRendering(scroller)
            const toggle = TestItems.byKey(scroller, "switch")
            const at = toggle.mapToItem(stage, toggle.width / 2, 8)
            mousePress(stage, at.x, at.y)
            verify(toggle.activeFocus)
            compare(scroller.contentY, 0)
            mouseRelease(stage, at.x, at.y)
            verify(toggle.checked)
        }

        function test_labeledFieldShowsHelpOnlyWhenGiven() {
            const labeled = createTemporaryObject(labeledMaker, stage)
            verify(!TestItems.byKey(labeled, "labeled-field-help").visible)
            labeled.help = "Only this is shown to the other side"
            verify(TestItems.byKey(labeled, "labeled-field-help").visible)
            const field = labeled.field[0]
            compare(field.width, 300)
        }
    }
}
