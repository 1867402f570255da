// The floating tools over a remote picture: where the circle rests and snaps, what the bar and the More panel
// hold, the clock, and the details' choices.
import QtQuick
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 1000
    height: 600

    Component {
        id: toolsMaker
        FloatingTools {
            width: 1000
            height: 600
            model: TestTools.floating()
            toolList: TestTools.tools()
            colors: TestTheme.colors
            title: "Ann"
            control: 1
            startedAt: TestTools.now()
        }
    }
    Component {
        id: detailsMaker
        ViewerDetails {
            width: 300
            model: TestTools.floating()
            colors: TestTheme.colors
            originalSize: false
            pictureWidth: 1366
            pictureHeight: 768
            fullScreen: false
            facts: TestTools.facts()
        }
    }
    Component {
        id: spyMaker
        SignalSpy {}
    }

    TestCase {
        name: "ViewerFloatingTools"
        when: windowShown

        function init() {
            TestTools.clearPlace()
            TestTools.showTools("control")
        }

        // The language tool's mark is drawn as the special keys draw it, on the bar and on a tile alike: in the
        // looped Thai face at its regular weight, where "ก/A" does not read as "n/A".
        function test_theLanguageMarkIsDrawnAsTheSpecialKeysDrawIt() {
            const tools = createTemporaryObject(toolsMaker, stage)
            tools.open = true
            const mark = TestItems.byKey(TestItems.byKey(TestItems.byKey(tools, "viewer-bar"), "viewer-language"),
                                         "tool-mark")
            compare(mark.text, "ก/A")
            compare(mark.fontInfo.family, "Noto Looped Thai")
            verify(!mark.fontInfo.bold, "bold, the small ก closes up")
        }

        function test_theCircleStartsWhereItWasLeft_data() {
            return [
                { tag: "nothing stored", store: false, right: true, height: 0.62 },
                { tag: "left at the top", store: true, right: false, height: 0.0 },
                { tag: "right at the bottom", store: true, right: true, height: 1.0 },
            ]
        }

        function test_theCircleStartsWhereItWasLeft(data) {
            if (data.store)
                TestTools.storePlace(data.right, data.height)
            const tools = createTemporaryObject(toolsMaker, stage)
            const circle = TestItems.byKey(tools, "viewer-circle")
            compare(circle.x, data.right ? 1000 - 56 - 12 : 12)
            compare(circle.y, Math.min(Math.max(data.height * 600 - 28, 12), 600 - 56 - 12))
        }

        function test_aDropSnapsToTheSideOfItsCentreAndIsKept_data() {
            return [
                { tag: "centre on the middle goes left", centre: 500, right: false },
                { tag: "past the middle goes right", centre: 560, right: true },
            ]
        }

        function test_aDropSnapsToTheSideOfItsCentreAndIsKept(data) {
            const tools = createTemporaryObject(toolsMaker, stage)
            const circle = TestItems.byKey(tools, "viewer-circle")
            const startX = circle.x + 28, startY = circle.y + 28
            mousePress(circle, 28, 28)
            for (let step = 1; step <= 10; ++step)
                mouseMove(tools, startX + (data.centre - startX) * step / 10, startY + (300 - startY) * step / 10)
            mouseRelease(tools, data.centre, 300)
            tryCompare(circle, "x", data.right ? 1000 - 56 - 12 : 12)
            compare(circle.y, 300 - 28)
            compare(TestTools.storedPlace(), [data.right, 0.5])
            verify(!tools.open)  // a drag is no tap
            // The next viewing screen starts there.
            const later = createTemporaryObject(toolsMaker, stage)
            compare(TestItems.byKey(later, "viewer-circle").x, data.right ? 1000 - 56 - 12 : 12)
        }

        function test_theBarHoldsItsToolsAndMoreTheOthers() {
            const tools = createTemporaryObject(toolsMaker, stage)
            const chosen = createTemporaryObject(spyMaker, stage, { target: tools, signalName: "toolChosen" })
            mouseClick(TestItems.byKey(tools, "viewer-circle"))
            verify(tools.open)
            waitForRendering(tools)
            verify(TestItems.byKey(tools, "viewer-bar").visible)
            verify(TestItems.byKey(tools, "viewer-keyboard").visible)
            verify(!TestItems.byKey(tools, "viewer-ctrl-alt-del").visible)  // only in More
            compare(TestItems.byKey(tools, "viewer-bar-time").text, "0:00")
            mouseClick(TestItems.byKey(tools, "viewer-more"))
            const more = TestItems.byKey(tools, "viewer-more-panel")
            verify(more.visible)
            waitForRendering(tools)
            const keys = TestItems.byKey(more, "viewer-ctrl-alt-del")
            verify(keys.visible)
            compare(TestItems.byKey(keys, "tool-outlined-mark").visible, true)
            mouseClick(keys)
            compare(chosen.count, 1)
            compare(chosen.signalArguments[0][0], "viewer-ctrl-alt-del")
            verify(!tools.open)
            verify(!more.visible)
        }

        function test_everyToolOnTheBarAndNoDetailsLeavesNoMore() {
            TestTools.showTools("viewOnly")
            const tools = createTemporaryObject(toolsMaker, stage, { control: 0 })
            verify(TestItems.byKey(tools, "viewer-circle-attention").visible)  // the unanswered offer
            mouseClick(TestItems.byKey(tools, "viewer-circle"))
            waitForRendering(tools)
            verify(!TestItems.byKey(tools, "viewer-more").visible)
            verify(!TestItems.byKey(tools, "viewer-circle-attention").visible)
            const ended = createTemporaryObject(spyMaker, stage, { target: tools, signalName: "endRequested" })
            mouseClick(TestItems.byKey(tools, "viewer-end"))
            compare(ended.count, 1)
            verify(!tools.open)
        }

        function test_theClockAdvancesEachSecond() {
            const tools = createTemporaryObject(toolsMaker, stage)
            mouseClick(TestItems.byKey(tools, "viewer-circle"))
            const time = TestItems.byKey(tools, "viewer-bar-time")
            compare(time.text, "0:00")
            TestTools.advance(1)
            compare(time.text, "0:01")
            TestTools.advance(3598)
            compare(time.text, "59:59")
            TestTools.advance(1)
            compare(time.text, "1:00:00")
        }

        function test_theDetailsOfferSizesAndReportChoices() {
            const details = createTemporaryObject(detailsMaker, stage)
            waitForRendering(details)
            const sized = createTemporaryObject(spyMaker, stage, { target: details, signalName: "sizeChosen" })
            const original = createTemporaryObject(spyMaker, stage, { target: details, signalName: "originalChosen" })
            const own = TestItems.byKey(details, "viewer-size-1366x768")
            verify(own)
            compare(own.Accessible.name, "1366 × 768, Remote screen")
            mouseClick(TestItems.byKey(details, "viewer-size-1920x1080"))
            compare(sized.signalArguments[0][0], 1920)
            compare(sized.signalArguments[0][1], 1080)
            mouseClick(TestItems.byKey(details, "viewer-fit"))  // the current choice still reports
            mouseClick(TestItems.byKey(details, "viewer-original"))
            compare(original.count, 2)
            compare(original.signalArguments[0][0], false)
            compare(original.signalArguments[1][0], true)
        }
    }
}
