// The appearance sheet: the device's choice, light or dark, the present one marked.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: picker
    required property VarNoColors colors
    required property ControlLook look
    required property AppearanceSetting appearance
    signal chosen()

    spacing: 4
    VarNoLabel {
        objectName: "appearance-sheet-title"
        Layout.bottomMargin: 8
        look: picker.look
        font.pixelSize: 18
        font.weight: Font.Bold
        text: qsTrId("appearanceLabel")
    }
    Repeater {
        model: [AppearanceSetting.System, AppearanceSetting.Light, AppearanceSetting.Dark]
        delegate: ItemDelegate {
            id: row
            required property int modelData
            readonly property bool current: picker.appearance.value === modelData
            Layout.fillWidth: true
            objectName: "appearance-" + LanguageNames.appearanceKey(modelData)
            text: modelData === AppearanceSetting.System ? qsTrId("sameAsDevice")
                : modelData === AppearanceSetting.Light ? qsTrId("appearanceLight") : qsTrId("appearanceDark")
            Accessible.role: Accessible.RadioButton
            Accessible.name: text
            Accessible.checkable: true
            Accessible.checked: current
            Accessible.onPressAction: row.clicked()
            contentItem: RowLayout {
                Label { text: LanguageNames.appearanceMark(row.modelData); color: picker.colors.inkSoft; font.pixelSize: 18 }
                Label { Layout.fillWidth: true; text: row.text; color: picker.colors.ink; font.pixelSize: 16 }
                Label { visible: row.current; text: "✓"; color: picker.colors.accent; font.pixelSize: 18 }
            }
            onClicked: {
                picker.appearance.choose(modelData)
                picker.chosen()
            }
        }
    }
}
