// The signed-in user's account page: the list of sections with the sign-out and delete buttons, and the chosen
// section's body; wide (720 and more) in two columns, narrow with each section on a page of its own. The devices
// and unattended sections and the entry history show when the page is given what they need; opened at a section,
// a narrow window shows that section's page over the account page at once.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Rectangle {
    id: page
    required property AccountScreens screens
    required property VarNoColors colors
    required property ControlLook look
    readonly property AccountPageModel model: screens.accountPage(page)
    readonly property bool wide: PageKit.isWide(width)
    property string section: "profile"
    property DeviceCards cards: null
    property RemoteAsker asker: null
    property Unattended unattended: null
    property ClipboardOnEntry clipboard: null
    property EntryNotices notices: null
    property string supportAddress: ""
    readonly property bool devicesShown: cards !== null
    readonly property bool unattendedShown: unattended !== null && clipboard !== null
    readonly property bool historyShown: notices !== null
    signal said(string text, int shownFor)

    function titleOf(name) {
        return name === "devices" ? qsTrId("myDevicesTitle")
             : name === "unattended" ? qsTrId("unattendedTitle")
             : name === "history" ? qsTrId("entryHistoryTitle") : qsTrId("accountProfile")
    }
    function helpOf(name) {
        return name === "devices" ? qsTrId("homeMyDevicesSubtitle")
             : name === "history" ? qsTrId("entryHistoryHelp") : ""
    }

    objectName: "account"
    color: colors.page

    function pick(name) {
        page.section = name
        if (!page.wide)
            page.StackView.view.push(sectionPage, { section: name })
    }

    Connections {
        target: page.model
        function onSaid(text) { page.said(text, 0) }
        function onLeft() {
            if (page.StackView.view)
                page.StackView.view.pop(page.StackView.view.get(page.StackView.index - 1))
        }
    }

    // Opened at a section in a narrow window: that section's page goes over this one once, when first shown.
    property bool openedAt: false

    StackView.onActivated: {
        if (page.openedAt)
            return
        page.openedAt = true
        if (page.section !== "profile" && !PageKit.isWide(page.StackView.view.width))
            page.StackView.view.push(sectionPage, { section: page.section })
    }

    ColumnLayout {
        id: wideLayout
        visible: page.wide
        x: Math.max(40, (page.width - 1040) / 2)
        y: 24
        width: page.width - 2 * x
        height: page.height - 24
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            VarNoButton {
                objectName: "page-back"
                visible: page.StackView.index > 0
                look: page.look
                kind: VarNoButton.Quiet
                text: "←"
                Accessible.name: qsTrId("back")
                onClicked: page.StackView.view.pop()
            }
            VarNoLabel {
                Layout.fillWidth: true
                look: page.look
                textStyle: Metrics.HeadlineSmall
                text: qsTrId("accountTitle")
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 24
            PageScroller {
                id: sectionScroller
                Layout.preferredWidth: 280
                Layout.fillHeight: true
                contentHeight: leftColumn.implicitHeight + 24
                ColumnLayout {
                    id: leftColumn
                    width: 280
                    spacing: 16
                    AccountSectionList {
                        Layout.fillWidth: true
                        colors: page.colors
                        look: page.look
                        model: page.model
                        wide: true
                        cards: page.cards
                        unattended: page.unattended
                        devicesShown: page.devicesShown
                        unattendedShown: page.unattendedShown
                        historyShown: page.historyShown
                        selected: page.section
                        onPicked: name => page.pick(name)
                    }
                    AccountButtons {
                        Layout.fillWidth: true
                        look: page.look
                        colors: page.colors
                        model: page.model
                    }
                }
            }
            PageScroller {
                id: bodyScroller
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: wideBody.y + wideBody.implicitHeight + 24
                // Another section starts at its top.
                readonly property string shownSection: page.section
                onShownSectionChanged: contentY = 0
                VarNoLabel {
                    id: wideTitle
                    objectName: "account-section-title"
                    width: parent.width
                    look: page.look
                    textStyle: Metrics.TitleLarge
                    text: page.titleOf(page.section)
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                VarNoLabel {
                    id: wideHelp
                    objectName: "account-section-help"
                    y: wideTitle.height + 8
                    width: parent.width
                    visible: text !== ""
                    look: page.look
                    textStyle: Metrics.BodyMedium
                    color: page.look.mutedText
                    text: page.helpOf(page.section)
                }
                AccountSectionBody {
                    id: wideBody
                    y: (wideHelp.visible ? wideHelp.y + wideHelp.height : wideTitle.height) + 12
                    width: parent.width
                    // Narrow, the section shows on a page of its own: this body, hidden and no wider than nothing,
                    // would only lay its cards out again and again below their least width.
                    section: page.wide ? page.section : ""
                    colors: page.colors
                    look: page.look
                    model: page.model
                    cards: page.cards
                    asker: page.asker
                    unattended: page.unattended
                    clipboard: page.clipboard
                    notices: page.notices
                    supportAddress: page.supportAddress
                    onSaid: (text, shownFor) => page.said(text, shownFor)
                }
            }
        }
    }

    PageFrame {
        anchors.fill: parent
        visible: !page.wide
        colors: page.colors
        look: page.look
        title: qsTrId("accountTitle")
        backButton: page.StackView.index > 0
        card: false
        onBackRequested: page.StackView.view.pop()

        AccountSectionList {
            Layout.fillWidth: true
            colors: page.colors
            look: page.look
            model: page.model
            wide: false
            selected: ""
            cards: page.cards
            unattended: page.unattended
            devicesShown: page.devicesShown
            unattendedShown: page.unattendedShown
            historyShown: page.historyShown
            onPicked: name => page.pick(name)
        }
        actions: [
            AccountButtons {
                Layout.fillWidth: true
                look: page.look
                colors: page.colors
                model: page.model
            }
        ]
    }

    // qmllint disable unqualified
    Component {
        id: sectionPage
        PageFrame {
            id: sectionFrame
            property string section
            colors: page.colors
            look: page.look
            title: page.titleOf(section)
            subtitle: page.helpOf(section)
            backButton: true
            card: false
            // The device list lays its tiles out across a wider page than the forms of the other sections.
            widest: section === "devices" ? 960 : 560
            onBackRequested: StackView.view.pop()
            AccountSectionBody {
                Layout.fillWidth: true
                section: sectionFrame.section
                colors: page.colors
                look: page.look
                model: page.model
                cards: page.cards
                asker: page.asker
                unattended: page.unattended
                clipboard: page.clipboard
                notices: page.notices
                supportAddress: page.supportAddress
                onSaid: (text, shownFor) => page.said(text, shownFor)
            }
        }
    }
    // qmllint enable unqualified
}
