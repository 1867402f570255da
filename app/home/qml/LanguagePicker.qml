// The language sheet: the device's language or one of the three, the present one marked.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: picker
    required property VarNoColors colors
    required property ControlLook look
    required property LanguageSetting language
    signal chosen()

    spacing: 4
    VarNoLabel {
        objectName: "language-sheet-title"
        Layout.bottomMargin: 8
        look: picker.look
        font.pixelSize: 18
        font.weight: Font.Bold
        text: qsTrId("languageLabel")
    }
    Repeater {
        model: [LanguageSetting.System, LanguageSetting.En, LanguageSetting.Th, LanguageSetting.Lo]
        delegate: ItemDelegate {
            id: row
            required property int modelData
            readonly property bool current: picker.language.value === modelData
            Layout.fillWidth: true
            objectName: "language-" + LanguageNames.key(modelData)
            text: modelData === LanguageSetting.System ? qsTrId("sameAsDevice") : LanguageNames.own(modelData)
            Accessible.role: Accessible.RadioButton
            Accessible.name: text
            Accessible.checkable: true
            Accessible.checked: current
            Accessible.onPressAction: row.clicked()
            contentItem: RowLayout {
                Label { Layout.fillWidth: true; text: row.text; color: picker.colors.ink; font.pixelSize: 16 }
                Label { visible: row.current; text: "✓"; color: picker.colors.accent; font.pixelSize: 18 }
            }
            onClicked: {
                picker.language.choose(modelData)
                picker.chosen()
            }
        }
    }
}
