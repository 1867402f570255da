// The switch that shares the clipboard both ways, with what that means.
import QtQuick
import QtQuick.Layouts
import VarNo

Rectangle {
    id: card
    required property VarNoColors colors
    required property ControlLook look
    required property bool value
    signal toggled(bool value)

    implicitHeight: row.implicitHeight + 32
    radius: 16
    color: value ? colors.accentSoft : colors.surface
    border.width: value ? 2 : 1
    border.color: value ? colors.accent : colors.line
    Behavior on color { ColorAnimation { duration: 200 } }

    TapHandler { onTapped: card.toggled(!card.value) }

    RowLayout {
        id: row
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            VarNoLabel {
                Layout.fillWidth: true
                look: card.look
                textStyle: Metrics.TitleMedium
                text: qsTrId("shareClipboard")
            }
            VarNoLabel {
                Layout.fillWidth: true
                look: card.look
                textStyle: Metrics.BodySmall
                text: qsTrId("clipboardHelp")
            }
        }
        VarNoSwitch {
            objectName: "share-clipboard-switch"
            checked: card.value
            onToggled: card.toggled(checked)
            Accessible.name: qsTrId("shareClipboard")
            // The bus's actions set `checked` without `toggled`; they go through the card as a click does.
            Accessible.onToggleAction: card.toggled(!card.value)
            Accessible.onPressAction: card.toggled(!card.value)
        }
    }
}
