// The first page: the header, the share card and the card to remote another device, wide from 720 with the
// running share inside the share card, narrow with the share on a page of its own. Notices show in one bar.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Rectangle {
    id: page
    required property HomeModel home
    required property RemoteAsker asker
    // None: a page that offers no links from outside.
    property LinkTaker links: null
    required property LanguageSetting language
    required property AppearanceSetting appearance
    required property AppTexts texts
    required property Theme theme
    required property string version
    // The VNC screens and the update checks; a page made without them shows neither.
    property VncScreens vnc: null
    property Updates updates: null
    // None: a page without the account pill.
    property AccountScreens accountScreens: null
    // None: a page without the own devices' section, and an account page without the devices or the unattended
    // section.
    property DeviceCards myDevices: null
    property Unattended unattended: null
    property ClipboardOnEntry unattendedClipboard: null
    // The open remotes: the update banner waits while any is open, and a link's offer while one is in front.
    property Remotes remotes: null
    // None: a page without the banner of entries without approval, and an account page without their history.
    property EntryNotices entryNotices: null
    // Named on the account page's authenticator card.
    property string supportAddress: ""

    readonly property VarNoColors colors: theme.colors
    readonly property ControlLook look: theme.look
    readonly property ShareFlow flow: home.activeShare.flow
    readonly property bool wide: PageKit.isWide(width)
    property ShareFlow shownFlow: null
    // The flow the share card shows: it stays set while the card lets go of an ended one.
    property ShareFlow panelFlow: null

    objectName: "home"
    color: colors.page

    // `shownFor` in milliseconds; a few seconds when not given.
    function say(text, shownFor) {
        notice.close()
        notice.text = text
        noticeTimer.interval = shownFor > 0 ? shownFor : 4000
        notice.open()
    }

    // Signed out the account pill opens the sign-in page, signed in the account page.
    function openAccount() {
        if (!page.accountScreens || !page.StackView.view)
            return
        if (page.accountScreens.session.signedIn)
            page.StackView.view.push(accountPage)
        else
            page.StackView.view.push(signInPage)
    }

    // The account page at its history of entries without approval.
    function openHistory() {
        if (page.accountScreens && page.accountScreens.session.signedIn && page.StackView.view)
            page.StackView.view.push(accountPage, { section: "history" })
    }

    // A share starts under the account's name when the account names this side, else under the given name; narrow,
    // it asks for one when there is none.
    function startShare(name) {
        if (page.home.nameFromAccount || name.trim() !== "")
            page.home.startShare(name)
        else if (!page.wide)
            startDialog.open()
    }

    // Narrow, each new share opens its page once; a window that narrows while a share runs opens it too.
    function showSharePage() {
        if (!page.flow || page.wide || page.flow === page.shownFlow || !page.StackView.view)
            return
        page.shownFlow = page.flow
        page.StackView.view.push(sharePage, { flow: page.flow })
    }

    // Each ask shows that it waits while the other side is being reached, then its request until the request
    // closes; the asker's own failures and the request's closing text come as notices.
    Connections {
        target: page.asker
        function onChanged() {
            const request = page.asker.request
            if (request && request !== page.shownRequest && request.stage === RemoteRequest.Ready
                    && page.StackView.view)
                page.showRequest(request)
            page.followReaching()
            if (page.asker.failureText !== "" && page.asker.failureText !== page.saidFailure)
                page.say(page.asker.failureText)
            page.saidFailure = page.asker.failureText
            if (page.asker.needsName && !askNameDialog.opened)
                askNameDialog.open()
            if (page.asker.needsSignIn && !page.signingInForAsk && page.accountScreens && page.StackView.view) {
                page.signingInForAsk = true
                page.StackView.view.push(signInPage)
            }
        }
        function onSaid(text) { page.say(text) }
    }
    Connections {
        target: page.links
        function onChanged() { page.offerLink() }
        function onSaid(text) { page.say(text) }
    }
    Connections {
        target: page.remotes
        function onShownChanged() { page.offerLink() }
    }
    // A link's offer never pulls the user away from a remote in front: it shows once the home is.
    function offerLink() {
        const homeInFront = page.remotes === null || page.remotes.shownIndex < 0
        if (page.offeredLink !== "" && homeInFront && !linkDialog.opened)
            linkDialog.open()
        else if (page.offeredLink === "" && linkDialog.opened)
            linkDialog.close()
    }
    readonly property string offeredLink: page.links ? page.links.offeredLink : ""
    property RemoteRequest shownRequest: null
    // The page of the ask that is reaching the other side, while it is on the stack.
    property Item reachingItem: null
    property string saidFailure: ""
    // The sign-in page that an ask waits for is open.
    property bool signingInForAsk: false

    onFlowChanged: {
        if (page.flow)
            page.panelFlow = page.flow
        showSharePage()
    }
    onWideChanged: showSharePage()

    // Signed in at start or later: the account's details and its own devices are read; a failure leaves the page
    // showing what it has.
    readonly property bool signedIn: accountScreens !== null && accountScreens.session.signedIn
    onSignedInChanged: readAccount()
    Component.onCompleted: {
        readAccount()
        // Links from outside, the one the program was started with first, are offered once this page is drawn.
        if (page.links)
            page.links.startAfterFrame(page.Window.window)
    }
    function readAccount() {
        if (!page.signedIn)
            return
        if (!page.accountScreens.session.infoLoaded)
            page.accountScreens.session.refreshInfo()
        if (page.myDevices)
            page.myDevices.load()
    }
    // Devices added, starred or used on the VNC pages show on return, and so do renames and sign-outs of own
    // devices made on another of the account's devices, which reach this one only through a listing; an ask that
    // waited for the sign-in goes on when the sign-in page has left signed in, and is dropped otherwise.
    StackView.onActivated: {
        if (page.vnc)
            page.vnc.reload()
        page.readAccount()
        if (page.signingInForAsk) {
            page.signingInForAsk = false
            page.asker.signInDone()
        }
    }

    // Notices keep coming from a flow that has just ended, such as the failure that ended it.
    Connections {
        target: page.panelFlow
        function onNoticed(notice) { page.say(notice.text) }
    }

    // Keeps a part that asks to be seen in view while the page settles around it.
    function bringIntoView(part) { scroller.bringIntoView(part, PageScroller.Asked) }

    // The request's page takes the place of the ask's waiting page, or comes over the page that asked.
    function showRequest(request) {
        const stack = page.StackView.view
        page.shownRequest = request
        if (page.reachingItem && stack.currentItem === page.reachingItem)
            stack.replace(requestPage, { request: request })
        else
            stack.push(requestPage, { request: request })
        page.reachingItem = null
    }

    // The ask's waiting page shows from the start of its join until the request's page replaces it or the ask ends.
    function followReaching() {
        const stack = page.StackView.view
        if (page.asker.starting && !page.reachingItem && stack) {
            page.reachingItem = stack.push(reachingPage)
        } else if (!page.asker.starting && page.reachingItem) {
            const item = page.reachingItem
            page.reachingItem = null
            if (stack && stack.currentItem === item)
                stack.pop()
        }
    }

    PageScroller {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48

        ColumnLayout {
            id: column
            readonly property real widest: page.wide ? 1040 : 520
            x: Math.max(page.wide ? 40 : 16, (page.width - widest) / 2)
            y: 24
            width: page.width - 2 * x
            spacing: 20

            HomeHeader {
                Layout.fillWidth: true
                room: column.width
                look: page.look
                language: page.language
                appearance: page.appearance
                localeName: page.texts.localeName
                colors: page.colors
                account: page.accountScreens ? page.accountScreens.session : null
                wide: page.wide
                onOpenAccount: page.openAccount()
                onChooseLanguage: languageSheet.open()
                onChooseAppearance: appearanceSheet.open()
            }

            UpdateBanner {
                Layout.fillWidth: true
                visible: page.updates !== null && !page.flow && page.updates.hasOffer && !page.updates.closed
                         && (page.remotes === null || page.remotes.count === 0)
                updates: page.updates
                colors: page.colors
                look: page.look
            }

            // qmllint disable unqualified
            Loader {
                Layout.fillWidth: true
                active: page.entryNotices !== null
                visible: active && page.entryNotices.shown
                sourceComponent: EntryNoticeBanner {
                    notices: page.entryNotices
                    colors: page.colors
                    look: page.look
                    onOpenHistory: page.openHistory()
                    onSaid: (text, shownFor) => page.say(text, shownFor)
                }
            }
            // qmllint enable unqualified

            GridLayout {
                Layout.fillWidth: true
                columns: page.wide ? 2 : 1
                columnSpacing: 20
                rowSpacing: 20

                PhoneShareCard {
                    Layout.fillWidth: true
                    visible: !page.wide
                    colors: page.colors
                    look: page.theme.onAccentLook
                    canStart: !page.flow
                    onStart: page.startShare(page.home.suggestedName)
                }

                HomeCard {
                    objectName: "home-share-card"
                    visible: page.wide
                    Layout.fillWidth: true
                    Layout.preferredWidth: page.flow ? 14 : 10
                    Layout.alignment: Qt.AlignTop
                    colors: page.colors
                    cardLook: page.flow ? HomeCard.Active : HomeCard.Accent
                    // Qt 6.4's Loader cannot make bound components, so the card's contents reach the page through
                    // the context they are made in, which qmllint cannot see.
                    // qmllint disable unqualified
                    Loader {
                        Layout.fillWidth: true
                        active: page.wide && !page.flow
                        visible: active
                        sourceComponent: ShareSetup {
                            look: page.theme.onAccentLook
                            fieldLook: page.look
                            colors: page.colors
                            home: page.home
                            version: page.version
                            name: page.home.suggestedName
                            unattended: page.unattended
                            clipboard: page.unattendedClipboard
                            signedIn: page.signedIn
                            onStart: name => page.startShare(name)
                            onSaid: text => page.say(text)
                            onWantsView: part => page.bringIntoView(part)
                        }
                    }
                    Loader {
                        Layout.fillWidth: true
                        active: page.wide && page.flow !== null
                        visible: active
                        sourceComponent: ShareFlowPanel {
                            colors: page.colors
                            look: page.look
                            flow: page.panelFlow
                            onSaid: text => page.say(text)
                            onEditName: editDialog.ask(page.panelFlow)
                            onWantsView: part => page.bringIntoView(part)
                        }
                    }
                    // qmllint enable unqualified
                }

                RemoteCard {
                    Layout.fillWidth: true
                    asker: page.asker
                    onEditName: editRemoteName.open()
                    Layout.preferredWidth: page.flow ? 10 : 12
                    Layout.alignment: Qt.AlignTop
                    colors: page.colors
                    look: page.look
                    wide: page.wide
                    sharing: page.flow !== null
                    signedOut: page.accountScreens !== null && !page.signedIn
                    opacity: page.wide && page.flow ? 0.55 : 1
                    enabled: !(page.wide && page.flow)
                }
            }

            MyDevicesSection {
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: page.myDevices !== null && page.myDevices.count > 0 && page.accountScreens !== null
                         && page.accountScreens.session.signedIn
                cards: page.myDevices
                asker: page.asker
                colors: page.colors
                look: page.look
                wide: page.wide
                onSeeAll: page.StackView.view.push(myDevicesPage)
            }

            StarredVncSection {
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: page.vnc !== null && page.accountScreens !== null && page.accountScreens.session.signedIn
                vnc: page.vnc
                colors: page.colors
                look: page.look
                onSeeAll: page.openVncList()
                onAdd: page.openVncEditor("")
                onOpen: deviceId => page.openVncDevice(deviceId)
            }

            HomeFootnote {
                Layout.fillWidth: true
                Layout.topMargin: 12
                colors: page.colors
                look: page.look
                version: page.version
            }
        }
    }

    function openVncList() {
        page.StackView.view.push(vncListPage)
    }

    function openVncEditor(deviceId) {
        page.StackView.view.push(vncAddPage, { model: page.vnc.editor(deviceId) })
    }

    function openVncDevice(deviceId) {
        const model = page.vnc.connector(deviceId)
        if (model)
            page.StackView.view.push(vncConnectPage, { model: model })
    }

    // A session that connected opens as a tab among the open remotes: the pages on the way to it close.
    Connections {
        target: page.vnc
        function onOpened() {
            page.StackView.view.pop(null)
        }
    }

    // The set-up of entering without approval and the authenticator's, asked for by the switch on the share card or
    // on the account page once the owner check passed. This page, under every other, shows them in its own look:
    // the share card goes when the window narrows and the switch when the account signs out, and Back must still
    // lead out of the screen.
    Connections {
        target: page.unattended
        function onSetupAsked() {
            if (page.StackView.view)
                page.StackView.view.push(unattendedSetupPage)
        }
        function onAuthenticatorAsked() {
            if (page.StackView.view)
                page.StackView.view.push(authenticatorPage)
        }
    }

    // Leaves the page that asks, with any page over it: the pages under it stay as they are.
    function leave(screen) {
        const stack = screen.StackView.view
        if (stack && screen.StackView.index > 0)
            stack.pop(stack.get(screen.StackView.index - 1))
    }

    // qmllint disable unqualified
    Component {
        id: unattendedSetupPage
        UnattendedSetupScreen {
            id: setupScreen
            objectName: "unattended-setup"
            colors: page.colors
            look: page.look
            unattended: page.unattended
            onSaid: text => page.say(text)
            onFinished: page.leave(setupScreen)
            StackView.onRemoved: page.unattended.setupClosed()
        }
    }

    Component {
        id: authenticatorPage
        TotpSetupScreen {
            id: totpScreen
            objectName: "unattended-authenticator"
            colors: page.colors
            look: page.look
            unattended: page.unattended
            onSaid: text => page.say(text)
            onFinished: page.leave(totpScreen)
        }
    }

    Component {
        id: myDevicesPage
        MyDevicesScreen {
            colors: page.colors
            look: page.look
            cards: page.myDevices
            asker: page.asker
            onBackRequested: StackView.view.pop()
            onSaid: text => page.say(text)
        }
    }

    Component {
        id: vncListPage
        VncListScreen {
            colors: page.colors
            look: page.look
            vnc: page.vnc
            onBackRequested: StackView.view.pop()
            onAddDevice: page.openVncEditor("")
            onOpenDevice: deviceId => page.openVncDevice(deviceId)
        }
    }

    Component {
        id: vncAddPage
        VncAddScreen {
            colors: page.colors
            look: page.look
            onBackRequested: StackView.view.pop()
            onDone: StackView.view.pop()
            // The device is gone: its connect page under this one closes too.
            onDeleted: {
                const stack = StackView.view
                stack.pop()
                if (stack.currentItem && stack.currentItem.objectName === "vnc-connect")
                    stack.pop()
            }
        }
    }

    Component {
        id: vncConnectPage
        VncConnectScreen {
            id: connectPage
            colors: page.colors
            look: page.look
            onBackRequested: StackView.view.pop()
            onSaid: text => page.say(text)
            onEdit: page.StackView.view.push(vncAddPage, { model: page.vnc.editor(connectPage.model.deviceId) })
            StackView.onActivated: connectPage.model.reload()
        }
    }

    Component {
        id: signInPage
        SignInPage {
            screens: page.accountScreens
            colors: page.colors
            look: page.look
            onSaid: text => page.say(text)
            onGetHelp: page.startShare(page.home.suggestedName)
        }
    }

    Component {
        id: accountPage
        AccountPage {
            screens: page.accountScreens
            colors: page.colors
            look: page.look
            cards: page.myDevices
            asker: page.asker
            unattended: page.unattended
            clipboard: page.unattendedClipboard
            notices: page.entryNotices
            supportAddress: page.supportAddress
            onSaid: (text, shownFor) => page.say(text, shownFor)
        }
    }

    Component {
        id: sharePage
        ShareFlowPage {
            colors: page.colors
            look: page.look
            onSaid: text => page.say(text)
            onEditName: editDialog.ask(flow)
        }
    }
    Component {
        id: reachingPage
        RemoteReachingPage {
            id: reaching
            colors: page.colors
            look: page.look
            // Only the page of the ask under way gives it up: a page still leaving belongs to an ask that ended,
            // and one left under another page when its ask ended only leaves.
            onCancelled: {
                if (page.reachingItem === reaching)
                    page.asker.cancel()
                else if (reaching.StackView.status === StackView.Active)
                    reaching.StackView.view.pop()
            }
        }
    }
    Component {
        id: requestPage
        RemoteRequestPage {
            colors: page.colors
            look: page.look
            onClosed: text => {
                if (StackView.view && StackView.status === StackView.Active)
                    StackView.view.pop()
                if (text !== "")
                    page.say(text)
            }
        }
    }
    // qmllint enable unqualified

    NameDialog {
        id: askNameDialog
        parent: Overlay.overlay
        colors: page.colors
        look: page.look
        title: qsTrId("remoteNameTitle")
        help: qsTrId("remoteNameHelp")
        onNamed: name => page.asker.giveName(name)
        onClosed: page.asker.dismissName()
    }

    NameDialog {
        id: editRemoteName
        parent: Overlay.overlay
        colors: page.colors
        look: page.look
        title: qsTrId("remoteNameTitle")
        help: qsTrId("remoteNameHelp")
        onAboutToShow: initial = page.asker.name
        onNamed: name => page.asker.giveName(name)
    }

    LinkOffer {
        id: linkDialog
        parent: Overlay.overlay
        colors: page.colors
        look: page.look
        link: page.offeredLink
        onJoin: page.links.accept()
        onClosed: if (page.links) page.links.decline()
    }

    NameDialog {
        id: startDialog
        objectName: "share-name-dialog"
        parent: Overlay.overlay
        colors: page.colors
        look: page.look
        title: qsTrId("shareNameTitle")
        help: qsTrId("nameDialogHelp")
        onNamed: name => page.home.startShare(name)
    }

    NameDialog {
        id: editDialog
        property ShareFlow editing: null
        parent: Overlay.overlay
        colors: page.colors
        look: page.look
        title: qsTrId("shareNameTitle")
        function ask(flow) {
            editing = flow
            initial = flow.name
            open()
        }
        onNamed: name => { if (editing && name !== editing.name) editing.renew(name) }
    }

    BottomSheet {
        id: languageSheet
        objectName: "language-sheet"
        colors: page.colors
        LanguagePicker {
            Layout.fillWidth: true
            colors: page.colors
            look: page.look
            language: page.language
            onChosen: languageSheet.close()
        }
    }

    BottomSheet {
        id: appearanceSheet
        objectName: "appearance-sheet"
        colors: page.colors
        AppearancePicker {
            Layout.fillWidth: true
            colors: page.colors
            look: page.look
            appearance: page.appearance
            onChosen: appearanceSheet.close()
        }
    }

    // A sheet from the bottom of the window with its handle; its body keeps 24 from the sides and the foot and
    // starts below the handle.
    component BottomSheet: Drawer {
        id: sheet
        required property VarNoColors colors
        default property alias body: holder.data

        edge: Qt.BottomEdge
        width: parent ? parent.width : 0
        parent: Overlay.overlay
        height: holder.implicitHeight + 52
        // The style's drawer lays its content over the whole sheet, whatever its padding: the body keeps its
        // room itself.
        padding: 0
        background: Rectangle {
            color: sheet.colors.surface
            radius: 22
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 10
                width: 40
                height: 4
                radius: 2
                color: sheet.colors.lineStrong
            }
        }
        ColumnLayout {
            id: holder
            x: 24
            y: 28
            width: sheet.width - 48
        }
    }

    VarNoSnackBar {
        id: notice
        objectName: "notice-bar"
        parent: Overlay.overlay
        colors: page.colors
        onOpened: noticeTimer.restart()
    }

    // A notice stays a few seconds, unless a newer one replaces it.
    Timer {
        id: noticeTimer
        interval: 4000
        onTriggered: notice.close()
    }
}
