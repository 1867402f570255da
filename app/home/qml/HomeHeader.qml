// The top of the home page: the product mark and name, and the appearance and language pills.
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
    signal chooseLanguage()
    signal chooseAppearance()

    readonly property bool small: width < 300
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
        objectName: "home-language"
        Layout.maximumWidth: 200
        look: header.look
        kind: VarNoButton.Outlined
        implicitHeight: 44
        horizontalPadding: 14
        ToolTip.visible: hovered
        ToolTip.text: qsTrId("languageLabel")
        Accessible.name: qsTrId("languageLabel")
        text: header.small ? "Aa" : LanguageNames.shown(header.language.value, header.localeName)
        onClicked: header.chooseLanguage()
    }
}
