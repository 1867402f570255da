// The viewing screen over a fake session: the covers before and over the picture, the control surface's input
// with the user's activity noted before every send, the keyboard taken only while the screen is in front with
// control, and the picture at its own pixels.
import QtQuick
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 900
    height: 600

    Component {
        id: screenMaker
        ViewingScreen {
            width: 900
            height: 600
            remotes: null
            index: 0
            displayId: 0
            services: TestViewer.services()
            colors: TestTheme.colors
            look: TestTheme.look
        }
    }

    TestCase {
        name: "ViewingScreen"
        when: windowShown

        // The first item of that key that is on screen: a tool has a bar button and a tile, one of them hidden.
        function shownByKey(item, key) {
            if (item.objectName === key && item.visible)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = shownByKey(item.children[i], key)
                if (found)
                    return found
            }
            return null
        }

        function open(control, shown) {
            const session = TestViewer.session(control)
            const screen = createTemporaryObject(screenMaker, stage, { session: session, shown: shown })
            waitForRendering(screen)
            return screen
        }

        function test_coversBeforeAndOverThePicture() {
            const screen = open(true, true)
            verify(TestItems.byKey(screen, "viewer-waiting-cover").visible)
            compare(screen.aspectRatio, 0.5625)
            TestViewer.setPicture(0, 0, true)
            verify(!TestItems.byKey(screen, "viewer-screen-hidden").visible)  // never before the first picture
            TestViewer.setPicture(1280, 720, true)
            verify(!TestItems.byKey(screen, "viewer-waiting-cover").visible)
            verify(TestItems.byKey(screen, "viewer-screen-hidden").visible)
            compare(screen.aspectRatio, 1280 / 720)
            TestViewer.setPicture(1280, 720, false)
            verify(!TestItems.byKey(screen, "viewer-screen-hidden").visible)
        }

        function test_clicksAndWheelNoteActivityBeforeEverySend() {
            const screen = open(true, true)
            TestViewer.setPicture(1600, 900)
            waitForRendering(screen)
            const surface = screen.surface
            surface.inFront = true
            TestViewer.calls()
            mousePress(surface, surface.width / 4, surface.height / 2, Qt.LeftButton)
            mouseRelease(surface, surface.width / 4, surface.height / 2, Qt.LeftButton)
            mouseWheel(surface, surface.width / 2, surface.height / 2, 0, -120)
            const calls = TestViewer.calls().filter(c => !c.startsWith("keyboard") && !c.startsWith("picture"))
            compare(calls.filter(c => c !== "activity"), ["button PointerButton.left down 0.25 0.5",
                                                          "button PointerButton.left up 0.25 0.5", "wheel 0 -144"])
            for (let i = 0; i < calls.length; ++i)
                if (calls[i] !== "activity")
                    compare(calls[i - 1], "activity", calls[i])
        }

        function test_aSizeChoiceResizesInTwoRoundsTheSecondAfterTheFirstWasLaidOut() {
            const screen = open(true, true)
            screen.remotes = TestRemotes.remotes
            TestViewer.setPicture(1280, 720)
            waitForRendering(screen)
            TestViewer.sizesAsked()
            screen.resizePictureTo(1280, 720)
            const first = TestViewer.sizesAsked()
            compare(first.length, 1)
            const later = []
            tryVerify(() => { later.push(...TestViewer.sizesAsked()); return later.length > 0 }, 5000,
                      "the second round asks again")
            compare(later, first)
        }

        function test_onlyTheShownScreenWithControlTakesTheKeyboard() {
            const screen = open(true, false)
            screen.surface.inFront = true
            verify(!TestViewer.calls().includes("keyboard on"))
            screen.shown = true
            tryVerify(() => screen.surface.activeFocus)
            verify(TestViewer.calls().includes("keyboard on"))
            screen.surface.inFront = false
            compare(TestViewer.calls().filter(c => c.startsWith("keyboard")), ["keyboard off"])
        }

        // At its own pixels a picture larger than the screen has two bars, each with a track that stands out from
        // any picture; dragging a bar's handle scrolls the picture along that bar only.
        function test_originalSizeBarsCanBeSeenAndDragged_data() {
            return [{ tag: "horizontal", key: "viewer-scroll-horizontal", along: "contentX", across: "contentY" },
                    { tag: "vertical", key: "viewer-scroll-vertical", along: "contentY", across: "contentX" }]
        }

        function test_originalSizeBarsCanBeSeenAndDragged(data) {
            const screen = open(true, true)
            TestViewer.setPicture(2400, 1800)
            screen.session.setOriginalSize(true)
            waitForRendering(screen)
            const bar = TestItems.byKey(screen, data.key)
            verify(bar.visible)
            compare(bar.horizontal ? bar.height : bar.width, 12)
            verify(bar.background.visible)
            verify(bar.background.opacity * bar.background.color.a >= 0.5, "the track can be seen")
            const view = bar.parent
            compare(view[data.along], 0)
            const handle = bar.contentItem
            const from = bar.mapFromItem(handle, handle.width / 2, handle.height / 2)
            mousePress(bar, from.x, from.y)
            mouseMove(bar, from.x + (bar.horizontal ? 100 : 0), from.y + (bar.horizontal ? 0 : 100))
            mouseRelease(bar, from.x + (bar.horizontal ? 100 : 0), from.y + (bar.horizontal ? 0 : 100))
            verify(view[data.along] > 0)
            compare(view[data.across], 0)
        }

        // The header's words are one line as tall as its font, centred with the badge in the strip.
        function test_headerTitleIsCentredWithTheBadge() {
            const screen = open(true, true)
            const title = TestItems.byKey(screen, "viewer-header-title")
            const badge = TestItems.byKey(screen, "viewer-header-badge")
            compare(title.lineCount, 1)
            const metrics = Qt.createQmlObject("import QtQuick; FontMetrics {}", title)
            metrics.font = title.font
            fuzzyCompare(title.contentHeight, metrics.height, 1)
            const words = title.mapToItem(screen, 0, (title.height - title.contentHeight) / 2 + title.contentHeight / 2)
            const middle = badge.mapToItem(screen, 0, badge.height / 2)
            fuzzyCompare(words.y, middle.y, 1)
        }

        // On a short window the More panel shows that it scrolls, and the wheel over it, past its top too, never
        // reaches the remote under it.
        function test_morePanelShowsItScrollsAndKeepsTheWheel() {
            const screen = open(true, true)
            screen.height = 380
            TestViewer.setPicture(1600, 900)
            waitForRendering(screen)
            const tools = TestItems.byKey(screen, "viewer-floating-tools")
            tools.open = true
            tools.moreOpen = true
            const panel = TestItems.byKey(screen, "viewer-more-panel")
            waitForRendering(panel)
            verify(panel.visible)
            const bar = TestItems.byKey(panel, "viewer-more-scroll")
            verify(bar.visible)
            verify(bar.height > panel.height / 2, "the bar runs along the panel")
            verify(bar.x > panel.width / 2, "at its right edge")
            TestViewer.calls()
            mouseWheel(panel, panel.width / 2, 40, 0, 120)
            mouseWheel(panel, panel.width / 2, 40, 0, -120)
            mouseWheel(panel, panel.width / 2, 40, 0, 120)
            compare(TestViewer.calls().filter(c => c.startsWith("wheel")), [])
        }

        // Files dragged over the window of the screen in front show the hint with the sharer's name until they
        // leave; a screen sent behind gives up the drops and hides the hint.
        function test_dragHintWhileFilesAreOverTheScreenInFront() {
            const session = TestViewer.sessionWithFiles(true)
            const screen = createTemporaryObject(screenMaker, stage, { session: session, shown: true })
            TestViewer.setPicture(1600, 900)
            waitForRendering(screen)
            const hint = TestItems.byKey(screen, "viewer-drop-hint")
            verify(!hint.visible)
            TestViewer.dragFiles(true)
            verify(hint.visible)
            compare(hint.Accessible.name, "Drop to send files to " + session.sharerName)
            TestViewer.dragFiles(false)
            verify(!hint.visible)
            TestViewer.dragFiles(true)
            screen.shown = false
            verify(!hint.visible)
            verify(!TestViewer.takesDrops())
            TestViewer.dragFiles(true)
            verify(!hint.visible)
        }

        // The file cards keep off the middle of the picture: in the bottom corner away from the tools' circle.
        function test_fileCardsSitInTheCornerAwayFromTheCircle() {
            const screen = createTemporaryObject(screenMaker, stage,
                                                 { session: TestViewer.sessionWithFiles(true), shown: true })
            waitForRendering(screen)
            const area = TestItems.byKey(screen, "viewer-picture-area")
            const cards = TestItems.byKey(screen, "viewer-file-panel")
            const tools = TestItems.byKey(screen, "viewer-floating-tools")
            tools.onRight = true
            verify(cards.x + cards.width <= area.width / 2, "left of the middle")
            tools.onRight = false
            verify(cards.x >= area.width / 2, "right of the middle")
            compare(cards.y + cards.height + 16, area.height)
        }

        // The circle, the bar's tools and the special keys act without keeping the keyboard: the remote screen
        // has it after each; closing the special keys gives it back from wherever it went.
        function test_toolsLeaveTheKeyboardWithTheRemote() {
            const screen = open(true, true)
            TestViewer.setPicture(1600, 900)
            waitForRendering(screen)
            const surface = screen.surface
            tryVerify(() => surface.activeFocus)
            mouseClick(TestItems.byKey(screen, "viewer-circle"))
            verify(surface.activeFocus)
            const keysTool = shownByKey(screen, "viewer-keyboard")
            waitForRendering(keysTool)
            mouseClick(keysTool)
            verify(screen.session.tools.keyboard !== null)
            verify(surface.activeFocus)
            const tab = TestItems.byKey(screen, "typing-key-Tab")
            waitForRendering(tab)
            mouseClick(tab)
            verify(surface.activeFocus)
            screen.forceActiveFocus()
            mouseClick(TestItems.byKey(screen, "typing-hide"))
            tryVerify(() => screen.session.tools.keyboard === null)
            verify(surface.activeFocus)
        }

        function focusIsIn(item) {
            for (let focused = item.Window.activeFocusItem; focused; focused = focused.parent)
                if (focused === item)
                    return true
            return false
        }

        // While controlling, Ctrl+Alt+Home hands the keys to the tools' bar, and Tab goes on through it; Esc, or
        // the combination again, gives them back to the remote screen, which then takes the keyboard again.
        function test_theCombinationHandsTheKeysToTheToolsAndBack_data() {
            return [
                { tag: "Esc", key: Qt.Key_Escape, modifiers: Qt.NoModifier },
                { tag: "the combination again", key: Qt.Key_Home, modifiers: Qt.ControlModifier | Qt.AltModifier },
            ]
        }

        function test_theCombinationHandsTheKeysToTheToolsAndBack(data) {
            const screen = open(true, true)
            TestViewer.setPicture(1600, 900)
            waitForRendering(screen)
            const surface = screen.surface
            surface.inFront = true
            tryVerify(() => surface.activeFocus)
            TestViewer.calls()
            const bar = TestItems.byKey(screen, "viewer-bar")
            keyClick(Qt.Key_Home, Qt.ControlModifier | Qt.AltModifier)
            verify(bar.visible)
            verify(focusIsIn(bar), "the bar's first tool has the focus")
            compare(TestViewer.calls().filter(c => c.startsWith("key")), ["keyboard off"])
            const first = screen.Window.activeFocusItem
            keyClick(Qt.Key_Tab)
            verify(focusIsIn(bar))
            verify(screen.Window.activeFocusItem !== first, "Tab moves on through the bar")
            keyClick(data.key, data.modifiers)
            verify(surface.activeFocus)
            verify(!bar.visible)
            compare(TestViewer.calls().filter(c => c.startsWith("key")), ["keyboard on"])
        }

        // Return and Enter press what has the keys as Space does: a tool on the bar and the strip's buttons.
        function test_returnAndEnterPressAsSpaceDoes_data() {
            return [
                { tag: "Return on Special keys", target: "viewer-keyboard", key: Qt.Key_Return, modifiers: Qt.NoModifier },
                { tag: "Enter on Special keys", target: "viewer-keyboard", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier },
                { tag: "Return on the picture size", target: "viewer-picture-size", key: Qt.Key_Return,
                  modifiers: Qt.NoModifier },
                { tag: "Enter on the picture size", target: "viewer-picture-size", key: Qt.Key_Enter,
                  modifiers: Qt.KeypadModifier },
            ]
        }

        function test_returnAndEnterPressAsSpaceDoes(data) {
            const screen = open(true, true)
            TestViewer.setPicture(1600, 900)
            waitForRendering(screen)
            tryVerify(() => screen.surface.activeFocus)
            keyClick(Qt.Key_Home, Qt.ControlModifier | Qt.AltModifier)
            const target = shownByKey(screen, data.target)
            target.forceActiveFocus(Qt.TabFocusReason)
            const original = screen.session.originalSize
            keyClick(data.key, data.modifiers)
            if (data.target === "viewer-keyboard")
                verify(screen.session.tools.keyboard !== null, "the special keys opened")
            else
                compare(screen.session.originalSize, !original)
        }

        // Opened by the keyboard, the special keys take it: their first key has the focus, Tab goes along them, and
        // Esc gives the keys back to the remote screen, the special keys staying open.
        function test_specialKeysOpenedByTheKeyboardTakeIt_data() {
            return [
                { tag: "Space", key: Qt.Key_Space },
                { tag: "Return", key: Qt.Key_Return },
            ]
        }

        function test_specialKeysOpenedByTheKeyboardTakeIt(data) {
            const screen = open(true, true)
            TestViewer.setPicture(1600, 900)
            waitForRendering(screen)
            const surface = screen.surface
            tryVerify(() => surface.activeFocus)
            keyClick(Qt.Key_Home, Qt.ControlModifier | Qt.AltModifier)
            shownByKey(screen, "viewer-keyboard").forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key)
            verify(screen.session.tools.keyboard !== null)
            const first = TestItems.byKey(screen, "typing-hide")
            verify(first.activeFocus, "the first special key has the focus")
            keyClick(Qt.Key_Tab)
            verify(focusIsIn(TestItems.byKey(screen, "typing-row")), "Tab goes along the special keys")
            verify(!first.activeFocus)
            keyClick(Qt.Key_Escape)
            verify(surface.activeFocus)
            verify(screen.session.tools.keyboard !== null)

            // Another tool chosen by the keyboard while they are open acts and leaves the keys with the remote.
            keyClick(Qt.Key_Home, Qt.ControlModifier | Qt.AltModifier)
            shownByKey(screen, "viewer-language").forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key)
            verify(surface.activeFocus)
        }

        // A click on a file card over the picture leaves the keys with the remote screen. Wherever else on the
        // screen the keys are while the bar is folded, where nothing shows it, the combination opens the tools, as
        // it does over the picture, rather than send the next keys to the remote.
        function test_aFileCardNeverTakesTheKeysFromTheRemoteUnseen() {
            const screen = createTemporaryObject(screenMaker, stage,
                                                 { session: TestViewer.sessionWithFiles(true), shown: true })
            TestViewer.setPicture(1600, 900)
            waitForRendering(screen)
            const surface = screen.surface
            tryVerify(() => surface.activeFocus)
            verify(TestViewer.offerFile("notes.txt"))
            const decline = TestItems.byKey(screen, "file-offer-decline")
            tryVerify(() => decline.visible)
            waitForRendering(decline)

            decline.forceActiveFocus(Qt.TabFocusReason)
            const bar = TestItems.byKey(screen, "viewer-bar")
            keyClick(Qt.Key_Home, Qt.ControlModifier | Qt.AltModifier)
            verify(bar.visible, "the combination opens the tools")
            verify(focusIsIn(bar), "the bar's first tool has the focus")
            keyClick(Qt.Key_Escape)
            verify(surface.activeFocus)

            mouseClick(TestItems.byKey(screen, "file-offer-accept"))
            verify(surface.activeFocus, "the remote screen keeps the keys")
        }

        // The keys can leave from the strip too: Esc there gives them back to the remote screen.
        function test_escOnTheStripGivesTheKeysBack() {
            const screen = open(true, true)
            TestViewer.setPicture(1600, 900)
            waitForRendering(screen)
            const surface = screen.surface
            tryVerify(() => surface.activeFocus)
            keyClick(Qt.Key_Home, Qt.ControlModifier | Qt.AltModifier)
            TestItems.byKey(screen, "viewer-picture-size").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Escape)
            verify(surface.activeFocus)
        }

        // The combination is the way back to the remote screen from wherever the keys went among the tools, the
        // special keys and the strip, with the bar folded too, as Esc is: the remote screen takes the keyboard again.
        function test_theCombinationGivesTheKeysBackFromTheToolsTheSpecialKeysAndTheStrip_data() {
            return [
                { tag: "the special keys after their Esc", from: "special keys" },
                { tag: "the circle with the bar folded", from: "circle" },
                { tag: "the strip with the bar folded", from: "strip" },
            ]
        }

        function test_theCombinationGivesTheKeysBackFromTheToolsTheSpecialKeysAndTheStrip(data) {
            const screen = open(true, true)
            TestViewer.setPicture(1600, 900)
            waitForRendering(screen)
            const surface = screen.surface
            surface.inFront = true
            tryVerify(() => surface.activeFocus)
            const bar = TestItems.byKey(screen, "viewer-bar")
            keyClick(Qt.Key_Home, Qt.ControlModifier | Qt.AltModifier)
            if (data.from === "special keys") {
                shownByKey(screen, "viewer-keyboard").forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Space)
                const esc = TestItems.byKey(screen, "typing-key-Esc")
                for (let tabs = 0; tabs < 15 && !esc.activeFocus; ++tabs)
                    keyClick(Qt.Key_Tab)
                verify(esc.activeFocus, "Tab reaches the special keys' Esc")
                TestViewer.calls()
                keyClick(Qt.Key_Space)
                compare(TestViewer.calls().filter(c => c.startsWith("key 0x")),
                        ["key 0x70029 down", "key 0x70029 up"])
            } else if (data.from === "circle") {
                const circle = TestItems.byKey(screen, "viewer-circle")
                circle.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Space)
                verify(circle.activeFocus)
            } else {
                const size = TestItems.byKey(screen, "viewer-picture-size")
                size.forceActiveFocus(Qt.TabFocusReason)
                mouseClick(TestItems.byKey(screen, "viewer-circle"))
                verify(size.activeFocus)
            }
            verify(!bar.visible)
            TestViewer.calls()
            keyClick(Qt.Key_Home, Qt.ControlModifier | Qt.AltModifier)
            verify(surface.activeFocus, "the remote screen has the keys")
            verify(!bar.visible)
            compare(TestViewer.calls().filter(c => c.startsWith("keyboard")), ["keyboard on"])
        }

        // With the tools open by the keys, a click on the picture folds them and reaches the remote screen, which
        // takes the keys with it.
        function test_aClickOnThePictureGivesTheRemoteTheKeysAndTheClick() {
            const screen = open(true, true)
            TestViewer.setPicture(1600, 900)
            waitForRendering(screen)
            const surface = screen.surface
            surface.inFront = true
            tryVerify(() => surface.activeFocus)
            const bar = TestItems.byKey(screen, "viewer-bar")
            keyClick(Qt.Key_Home, Qt.ControlModifier | Qt.AltModifier)
            verify(focusIsIn(bar))
            TestViewer.calls()
            mouseClick(surface, surface.width / 4, surface.height / 2, Qt.LeftButton)
            verify(!bar.visible)
            verify(surface.activeFocus, "the remote screen has the keys")
            const calls = TestViewer.calls()
            compare(calls.filter(c => c.startsWith("button")), ["button PointerButton.left down 0.25 0.5",
                                                                "button PointerButton.left up 0.25 0.5"])
            compare(calls.filter(c => c.startsWith("keyboard")), ["keyboard on"])
        }

        // The circle's help names the combination over a remote that takes the keys, and only there.
        function test_theCircleSaysHowToTakeTheKeysBack_data() {
            return [
                { tag: "controlling", control: true, said: true },
                { tag: "viewing only", control: false, said: false },
            ]
        }

        function test_theCircleSaysHowToTakeTheKeysBack(data) {
            const screen = open(data.control, true)
            const circle = TestItems.byKey(screen, "viewer-circle")
            compare(circle.Accessible.description.indexOf("Ctrl+Alt+Home") >= 0, data.said)
        }

        // Viewing only, no key is taken: Tab goes to the picture size, End and the circle in the order they are
        // seen, Space opens the bar and Tab goes on into it; Esc folds it back into the circle.
        function test_viewingOnlyTabReachesEveryControlInTheOrderSeen() {
            const screen = open(false, true)
            TestViewer.setPicture(1600, 900)
            waitForRendering(screen)
            tryVerify(() => screen.activeFocus)
            TestViewer.calls()
            const circle = TestItems.byKey(screen, "viewer-circle")
            for (const key of ["viewer-picture-size", "viewer-end", "viewer-circle"]) {
                keyClick(Qt.Key_Tab)
                verify(TestItems.byKey(screen, key).activeFocus, key)
            }
            keyClick(Qt.Key_Space)
            const bar = TestItems.byKey(screen, "viewer-bar")
            verify(bar.visible)
            keyClick(Qt.Key_Tab)
            verify(focusIsIn(bar), "Tab goes from the circle into its bar")
            keyClick(Qt.Key_Escape)
            verify(!bar.visible)
            verify(circle.activeFocus)
            compare(TestViewer.calls().filter(c => c.startsWith("key")), [])
        }

        // Viewing only, nothing is sent, but the user's presses, moves and wheel turns keep the session from
        // ending as idle all the same; a release adds nothing to its press.
        function test_viewOnlySendsNothingButNotesActivity() {
            const screen = open(false, true)
            TestViewer.setPicture(1600, 900)
            waitForRendering(screen)
            TestViewer.calls()
            const area = TestItems.byKey(screen, "viewer-picture-area")
            mouseClick(area)
            compare(TestViewer.calls().filter(c => !c.startsWith("picture")), ["activity"])
            mouseMove(area, 40, 40)
            mouseWheel(area, 40, 40, 0, -120)
            compare(TestViewer.calls().filter(c => !c.startsWith("picture")), ["activity", "activity"])
            verify(!screen.surface.visible)
        }

        function test_originalSizeAsksForTheUnshrunkPictureAndStopsReporting() {
            const screen = open(true, true)
            TestViewer.setPicture(1600, 900)
            waitForRendering(screen)
            verify(TestViewer.calls().some(c => c.startsWith("picture size") && c !== "picture size 0x0"))
            mouseClick(TestItems.byKey(screen, "viewer-picture-size"))
            compare(TestViewer.calls().filter(c => c.startsWith("picture")), ["picture size 0x0"])
            verify(screen.original)
            stage.width = 700
            waitForRendering(screen)
            compare(TestViewer.calls().filter(c => c.startsWith("picture")), [])
        }
    }
}
