// The top of the home page: the product mark and name, and the appearance, language and account pills.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

RowLayout {
    id: header
    required property ControlLook look
    required property LanguageSetting language
    required property AppearanceSetting appearance
    required property string localeName
    required property VarNoColors colors
    // None leaves the account pill out.
    property AccountSession account: null
    property bool wide: true
    signal chooseLanguage()
    signal chooseAppearance()
    signal openAccount()

    // The width the page has for the header. In a layout the header is never narrower than its parts, so a page
    // that lays it out says how much room there is.
    property real room: width
    // Too little room for the product's name and the language's name: the globe stands alone.
    readonly property bool small: room < 400
    spacing: 8

    VarNoLogo { width: 34; height: 34; Accessible.ignored: true }
    VarNoLabel {
        visible: !header.small
        look: header.look
        font.pixelSize: 21
        font.weight: Font.Bold
        text: "VarNo"
        wrapMode: Text.NoWrap
    }
    Item { Layout.fillWidth: true }
    VarNoButton {
        objectName: "home-appearance"
        look: header.look
        kind: VarNoButton.Outlined
        implicitHeight: 44
        horizontalPadding: 14
        ToolTip.visible: hovered
        ToolTip.text: qsTrId("appearanceLabel")
        Accessible.name: qsTrId("appearanceLabel")
        text: LanguageNames.appearanceMark(header.appearance.value)
        onClicked: header.chooseAppearance()
    }
    VarNoButton {
        id: languagePill
        objectName: "home-language"
        Layout.maximumWidth: 200
        look: header.look
        kind: VarNoButton.Outlined
        implicitHeight: 44
        horizontalPadding: 14
        ToolTip.visible: hovered
        ToolTip.text: qsTrId("languageLabel")
        Accessible.name: qsTrId("languageLabel")
        // The small header shows the globe alone.
        text: header.small ? "" : LanguageNames.shown(header.language.value, header.localeName)
        onClicked: header.chooseLanguage()
        contentItem: RowLayout {
            spacing: 8
            GlobeGlyph {
                objectName: "home-language-globe"
                Layout.alignment: Qt.AlignVCenter
                color: languagePill.textColor
            }
            Label {
                Layout.fillWidth: true
                visible: text !== ""
                text: languagePill.text
                textFormat: Text.PlainText
                font: languagePill.font
                color: languagePill.textColor
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
    VarNoButton {
        id: accountPill
        readonly property bool signedIn: header.account !== null && header.account.signedIn
        objectName: "home-account"
        visible: header.account !== null
        Layout.maximumWidth: 220
        look: header.look
        kind: VarNoButton.Outlined
        implicitHeight: 44
        horizontalPadding: signedIn ? 5 : 14
        ToolTip.visible: hovered
        ToolTip.text: Accessible.name
        Accessible.name: signedIn ? qsTrId("accountTitle") : qsTrId("signIn")
        text: signedIn ? "" : header.wide ? qsTrId("signIn") : "→"
        onClicked: header.openAccount()
        onSignedInChanged: if (signedIn && !header.account.infoLoaded) header.account.refreshInfo()
        Component.onCompleted: if (signedIn && !header.account.infoLoaded) header.account.refreshInfo()
        contentItem: RowLayout {
            spacing: 8
            NameBadge {
                objectName: "home-account-badge"
                visible: accountPill.signedIn
                colors: header.colors
                diameter: 34
                highlighted: true
                name: header.account ? header.account.shownName : ""
                photo: header.account ? header.account.photoUrl : ""
            }
            VarNoText {
                Layout.fillWidth: true
                Layout.rightMargin: accountPill.signedIn ? 9 : 0
                visible: text !== ""
                text: accountPill.signedIn ? (header.wide && header.account.displayName !== "" ? header.account.displayName : "")
                                           : accountPill.text
                font: accountPill.font
                color: accountPill.textColor
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
