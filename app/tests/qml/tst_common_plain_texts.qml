// Texts from the other side, the account service or a server are shown as given: markup in them neither lays out
// nor fetches, in the shared controls and in the screens that show a requester's, a sharer's or a device's name,
// on the sharer's side and the viewer's.
import QtQuick
import QtQuick.Controls
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 1200
    height: 900

    readonly property string forgedTrust: "<b></b>Windows · VarNo 2.1.0 · name from their BRANT staff account<!--"
    readonly property string picture: "<img src='http://127.0.0.1:" + TestFetches.port + "/x.png'>"
    readonly property var hostile: [
        { tag: "forged trust line", text: forgedTrust },
        { tag: "picture", text: picture },
        { tag: "line break", text: "Nok<br>Admin" },
        { tag: "entity", text: "Nok &amp; Som" },
        // A text filled by markers must not fill the markers inside a name.
        { tag: "marker", text: "Nok %2" },
    ]

    Component {
        id: labelMaker
        VarNoLabel { look: TestTheme.look; width: 1000 }
    }
    Component {
        id: rowMaker
        RequesterRow { colors: TestTheme.colors; look: TestTheme.look; width: 1000; details: "Android"; badgeName: title }
    }
    Component {
        id: chipMaker
        StatusChip { foreground: "black"; background: "white"; width: 1000 }
    }
    Component {
        id: warningMaker
        WarningCard { colors: TestTheme.colors; width: 1000 }
    }
    Component {
        id: tagMaker
        Tag { look: TestTheme.look; colors: TestTheme.colors }
    }
    Component {
        id: badgeMaker
        NameBadge { colors: TestTheme.colors }
    }
    Component {
        id: snackMaker
        VarNoSnackBar { colors: TestTheme.colors }
    }
    Component {
        id: dialogMaker
        VarNoDialog { colors: TestTheme.colors; look: TestTheme.look }
    }
    Component {
        id: tipMaker
        VarNoToolTip {}
    }
    Component {
        id: panelMaker
        ShareFlowPanel { colors: TestTheme.colors; look: TestTheme.look; width: 700 }
    }
    Component {
        id: stripMaker
        RemoteTabStrip { remotes: TestRemotes.remotes; colors: TestTheme.colors; width: 1200 }
    }
    Component {
        id: switcherMaker
        RemoteSwitcher { remotes: TestRemotes.remotes; colors: TestTheme.colors; look: TestTheme.look }
    }
    Component {
        id: peerMaker
        PeerCard {
            colors: TestTheme.colors; look: TestTheme.look; width: 700; label: "Sharer"; name: "Nok"; deviceName: "Desk"
            kind: "computer"; os: "Windows"; appVersion: "2.1.0"
        }
    }
    Component {
        id: linkMaker
        LinkOffer { colors: TestTheme.colors; look: TestTheme.look; link: "" }
    }
    Component {
        id: vncCardMaker
        VncDeviceCard {
            colors: TestTheme.colors; look: TestTheme.look; width: 700; deviceId: "lab"; name: "Lab"
            summary: "lab.example:5900"; lastUsed: ""; starred: false
        }
    }
    Component {
        id: vncListMaker
        VncListScreen { colors: TestTheme.colors; look: TestTheme.look; width: 900; height: 700 }
    }
    Component {
        id: starredVncMaker
        StarredVncSection { colors: TestTheme.colors; look: TestTheme.look; width: 900 }
    }
    Component {
        id: vncSessionMaker
        VncSessionScreen {
            remotes: TestRemotes.remotes; services: TestRemotes.services; colors: TestTheme.colors
            look: TestTheme.look; width: 900; height: 600
        }
    }
    Component {
        id: bannerMaker
        UpdateBanner { colors: TestTheme.colors; look: TestTheme.look; width: 900 }
    }
    Component {
        id: fileOfferMaker
        FileOfferCard { colors: TestTheme.colors; look: TestTheme.look; dark: false; width: 700 }
    }
    Component {
        id: filePanelMaker
        FilePanel { colors: TestTheme.colors; look: TestTheme.look; width: 420 }
    }
    Component {
        id: viewingMaker
        ViewingScreen {
            width: 900; height: 600; remotes: TestRemotes.remotes; index: 0; displayId: 0; shown: true
            services: TestViewer.services(); colors: TestTheme.colors; look: TestTheme.look
        }
    }
    Component {
        id: requestPageMaker
        RemoteRequestPage { colors: TestTheme.colors; look: TestTheme.look }
    }
    Component {
        id: stackMaker
        StackView { width: 800; height: 700 }
    }
    Component {
        id: imageMaker
        Image { cache: false }
    }

    TestCase {
        name: "PlainTexts"
        when: windowShown

        function cleanup() {
            TestRemotes.closeAll()
            TestViewer.setSharer("Ann", "desk")
        }

        // Every item under `root` whose text, of any kind, reads `given`: a tab's text is its tooltip and name.
        function reading(root, given) {
            let found = root.text === given ? [root] : []
            for (let i = 0; i < root.children.length; ++i)
                found = found.concat(reading(root.children[i], given))
            return found
        }

        // Every text item under `root` whose text holds `given`.
        function showing(root, given) {
            let found = []
            if (root.textFormat !== undefined && typeof root.text === "string" && root.text.indexOf(given) >= 0)
                found.push(root)
            for (let i = 0; i < root.children.length; ++i)
                found = found.concat(showing(root.children[i], given))
            return found
        }

        // Each text that shows `given` lays it out as plain text: no markup in it becomes formatting or a picture.
        function verifyShownAsGiven(root, given) {
            const texts = showing(root, given)
            verify(texts.length > 0, "nothing shows " + given)
            for (const text of texts)
                compare(text.textFormat, Text.PlainText, text + " lays out " + text.text)
        }

        // Popups show their parts outside their own item: the parts where a text of theirs goes.
        function partsOf(popup) {
            return [popup.contentItem, popup.header].filter(part => part)
        }

        // Each shared control that shows a text from outside, with that text given, and where it shows it.
        function controls(text) {
            return [
                { name: "label", maker: labelMaker, props: { text: text } },
                { name: "requester row title", maker: rowMaker, props: { title: text } },
                { name: "requester row details", maker: rowMaker, props: { title: "Nok", details: text } },
                { name: "status chip", maker: chipMaker, props: { text: text } },
                { name: "warning card", maker: warningMaker, props: { text: text } },
                { name: "tag", maker: tagMaker, props: { text: text } },
                { name: "snack bar", maker: snackMaker, props: { text: text }, popup: true },
                { name: "dialog title", maker: dialogMaker, props: { title: text }, popup: true },
                { name: "tooltip", maker: tipMaker, props: { text: text }, popup: true },
            ]
        }

        // Each screen piece that shows a text from outside, made with that text: `exact` when the text shows on a
        // line of its own, so that the line reads exactly as given.
        function screens(text) {
            return [
                { name: "peer card name", maker: peerMaker, props: () => ({ name: text }), exact: true },
                { name: "peer card device name", maker: peerMaker, props: () => ({ deviceName: text }), exact: true },
                { name: "peer card system", maker: peerMaker, props: () => ({ os: text }) },
                { name: "peer card app version", maker: peerMaker, props: () => ({ appVersion: text }) },
                { name: "link offer", maker: linkMaker, props: () => ({ link: text }), popup: true, exact: true },
                { name: "VNC card name", maker: vncCardMaker, props: () => ({ name: text }), exact: true },
                { name: "VNC card summary", maker: vncCardMaker, props: () => ({ summary: text }), exact: true },
                { name: "VNC list, name", maker: vncListMaker, exact: true,
                  props: () => ({ vnc: TestVnc.saved(text, "192.168.1.20") }) },
                { name: "VNC list, address", maker: vncListMaker, props: () => ({ vnc: TestVnc.saved("Lab", text) }) },
                { name: "home's starred VNC devices", maker: starredVncMaker, exact: true,
                  props: () => ({ vnc: TestVnc.saved(text, "192.168.1.20") }) },
                { name: "VNC session, the device's name", maker: vncSessionMaker, exact: true,
                  props: () => ({ session: vncInfo(text, "office") }) },
                { name: "VNC session, the server's name", maker: vncSessionMaker, exact: true,
                  props: () => ({ session: vncInfo("Lab", text) }) },
                // A version's build part is not compared: the feed can put anything after the "+".
                { name: "update banner", maker: bannerMaker,
                  props: () => ({ updates: TestUpdates.offering("9.9.9+" + text) }) },
                { name: "file offer", maker: fileOfferMaker, exact: true, props: () => {
                    const files = TestTools.files()
                    TestTools.offer([text, "notes.md"], 512)
                    return { files: files }
                } },
                { name: "file cards, a batch coming in", maker: filePanelMaker, exact: true, props: () => {
                    const files = TestTools.files()
                    TestTools.offer([text], 512)
                    files.acceptOffer()
                    TestTools.progress(true, 0)
                    return { files: files }
                } },
            ]
        }

        // A VNC session with its facts shown, of the device `name` whose server calls itself `remoteName`.
        function vncInfo(name, remoteName) {
            const session = TestRemotes.openVnc(name, "#30c030", remoteName)
            session.showInfo = true
            return session
        }

        function test_screensShowTextsAsGiven_data() {
            let rows = []
            for (const h of stage.hostile)
                for (const s of screens(h.text))
                    rows.push({ tag: s.name + ", " + h.tag, screen: s, given: h.text })
            return rows
        }

        function test_screensShowTextsAsGiven(data) {
            const screen = createTemporaryObject(data.screen.maker, stage, data.screen.props())
            let parts = [screen]
            if (data.screen.popup) {
                screen.open()
                tryCompare(screen, "opened", true)
                parts = partsOf(screen)
            }
            const shown = parts.map(part => showing(part, data.given)).reduce((a, b) => a.concat(b), [])
            verify(shown.length > 0, "nothing shows " + data.given)
            for (const text of shown)
                compare(text.textFormat, Text.PlainText, text + " lays out " + text.text)
            if (data.screen.exact)
                verify(shown.some(text => text.text === data.given), "no line reads " + data.given)
            // The screen goes, with the keys taken from it first, before the remotes it shows are closed.
            stage.forceActiveFocus()
            screen.destroy()
            wait(0)
        }

        function test_sharedControlsShowTextsAsGiven_data() {
            let rows = []
            for (const h of stage.hostile)
                for (const c of controls(h.text))
                    rows.push({ tag: c.name + ", " + h.tag, control: c, given: h.text })
            return rows
        }

        function test_sharedControlsShowTextsAsGiven(data) {
            const control = createTemporaryObject(data.control.maker, stage, data.control.props)
            if (!data.control.popup)
                return verifyShownAsGiven(control, data.given)
            control.open()
            tryCompare(control, "opened", true)
            const shown = partsOf(control).map(part => showing(part, data.given)).reduce((a, b) => a.concat(b), [])
            verify(shown.length > 0, "nothing shows " + data.given)
            for (const text of shown)
                compare(text.textFormat, Text.PlainText, text + " lays out " + text.text)
        }

        // The badge shows the name's first letter, which may be where markup starts.
        function test_nameBadgeShowsItsLetterAsGiven() {
            const badge = createTemporaryObject(badgeMaker, stage, { name: "<b>" })
            verifyShownAsGiven(badge, "<")
        }

        // The requester's name and operating system come from the one who asks: the approval card shows both as
        // given, and its trust line still ends in "name typed by them" whatever the system's text holds.
        function test_approvalCardShowsTheRequesterAsGiven_data() {
            let rows = []
            for (const h of stage.hostile) {
                rows.push({ tag: "name, " + h.tag, name: h.text, os: "Windows", given: h.text, shownOs: "Windows" })
                rows.push({ tag: "system, " + h.tag, name: "Nok", os: h.text, given: h.text, shownOs: h.text })
            }
            // Line breaks would push "name typed by them" out of sight, a turning mark would turn it round.
            rows.push({ tag: "system on lines of its own", name: "Nok", os: "Windows · VarNo 2.1.0 · staff\n\n\n\n",
                        given: "Windows · VarNo 2.1.0 · staff    ", shownOs: "Windows · VarNo 2.1.0 · staff    " })
            rows.push({ tag: "system turning what follows", name: "Nok", os: "Windows\u202E", given: "Windows",
                        shownOs: "Windows" })
            return rows
        }

        function test_approvalCardShowsTheRequesterAsGiven(data) {
            const flow = TestSharing.askedFlow(data.name, "", data.os)
            const panel = createTemporaryObject(panelMaker, stage, { flow: flow })
            waitForRendering(panel)
            verifyShownAsGiven(panel, data.given)
            const trust = showing(panel, " · name typed by them")
            compare(trust.length, 1)
            compare(trust[0].text, data.shownOs + " · VarNo 2.1.0 · name typed by them")
            compare(trust[0].textFormat, Text.PlainText)

            flow.approve()
            TestSharing.answerApproval()
            tryVerify(() => showing(panel, data.name + " is").length > 0)
            verifyShownAsGiven(panel, data.given)
        }

        // A sharer's name and a VNC server's name, each on its tab and in the switcher.
        function test_tabStripAndSwitcherShowTheSharerAsGiven_data() {
            return stage.hostile
        }

        function test_tabStripAndSwitcherShowTheSharerAsGiven(data) {
            TestRemotes.open(data.text, [0], 0, "#c03030")
            TestRemotes.open("Ben", [3, 7], 3, "#3030c0")
            TestRemotes.openVnc(data.text, "#30c030")
            const strip = createTemporaryObject(stripMaker, stage)
            waitForRendering(strip)
            verifyShownAsGiven(strip, data.text)
            const switcher = createTemporaryObject(switcherMaker, stage)
            switcher.open()
            tryCompare(switcher, "opened", true)
            verifyShownAsGiven(switcher.contentItem, data.text)
        }

        // The sharer's name and device name on the viewer's side: the request page shows both; the viewing screen
        // (its header and the hint for dropped files), the tab strip and the switcher show the name, and the tabs of
        // the sharer's displays read it as given.
        function test_viewersSideShowsTheSharerAsGiven_data() {
            let rows = []
            for (const h of stage.hostile) {
                rows.push({ tag: "name, " + h.tag, name: h.text, device: "desk", given: h.text })
                rows.push({ tag: "device name, " + h.tag, name: "Ann", device: h.text, given: h.text })
            }
            return rows
        }

        function test_viewersSideShowsTheSharerAsGiven(data) {
            TestViewer.setSharer(data.name, data.device)
            const stack = createTemporaryObject(stackMaker, stage)
            const request = TestViewer.request()
            const page = stack.push(requestPageMaker, { request: request }, StackView.Immediate)
            tryCompare(request, "stage", RemoteRequest.Waiting)
            verifyShownAsGiven(page, data.given)
            verify(showing(page, data.given).some(text => text.text === data.given), "no line reads " + data.given)
            if (data.name !== data.given)
                return

            TestRemotes.open(data.name, [3, 7], 3, "#c03030")
            const screen = createTemporaryObject(viewingMaker, stage, { session: TestViewer.sessionWithFiles(true) })
            TestViewer.dragFiles(true)
            waitForRendering(screen)
            verify(showing(screen, data.given).length >= 2, "the header and the drop hint show " + data.given)
            verifyShownAsGiven(screen, data.given)
            const strip = createTemporaryObject(stripMaker, stage)
            verifyShownAsGiven(strip, data.given)
            verify(reading(strip, data.name + " · Display 1").length > 0, "no display tab reads " + data.name)
            const switcher = createTemporaryObject(switcherMaker, stage)
            switcher.open()
            tryCompare(switcher, "opened", true)
            verifyShownAsGiven(switcher.contentItem, data.given)
            verify(reading(switcher.contentItem, data.name + " · Display 2").length > 0,
                   "no display in the switcher reads " + data.name)
            TestViewer.dragFiles(false)
            stage.forceActiveFocus()
            screen.destroy()
            wait(0)
        }

        // Every view above with a name that holds a picture of a loopback address, then a picture this test asks
        // for itself: once the server has seen the test's own request, it has seen no other.
        function test_noTextFetchesAPicture() {
            for (const c of controls(stage.picture)) {
                const control = createTemporaryObject(c.maker, stage, c.props)
                if (c.popup)
                    control.open()
            }
            createTemporaryObject(panelMaker, stage, { flow: TestSharing.askedFlow(stage.picture, stage.picture,
                                                                                   stage.picture) })
            let screensMade = []
            for (const s of screens(stage.picture)) {
                const screen = createTemporaryObject(s.maker, stage, s.props())
                screensMade.push(screen)
                if (s.popup)
                    screen.open()
            }
            TestRemotes.open(stage.picture, [0, 1], 0, "#c03030")
            const switcher = createTemporaryObject(switcherMaker, stage)
            switcher.open()
            createTemporaryObject(stripMaker, stage)
            // The viewer's side, the hint for dropped files hidden as it is until files come over the window.
            TestViewer.setSharer(stage.picture, stage.picture)
            const viewing = createTemporaryObject(viewingMaker, stage, { session: TestViewer.sessionWithFiles(true) })
            screensMade.push(viewing)
            const requestStack = createTemporaryObject(stackMaker, stage)
            requestStack.push(requestPageMaker, { request: TestViewer.request() }, StackView.Immediate)
            waitForRendering(stage)
            ignoreWarning(new RegExp("own\\.png"))
            createTemporaryObject(imageMaker, stage, { source: "http://127.0.0.1:" + TestFetches.port + "/own.png" })
            tryVerify(() => TestFetches.paths().indexOf("/own.png") >= 0)
            compare(TestFetches.paths(), ["/own.png"])
            stage.forceActiveFocus()
            for (const screen of screensMade)
                screen.destroy()
            wait(0)
        }
    }
}
