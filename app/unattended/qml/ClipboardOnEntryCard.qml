// Whether a session entered with the password shares the clipboard.
import QtQuick
import QtQuick.Layouts
import VarNo

SectionCard {
    id: card
    required property ControlLook look
    required property ClipboardOnEntry setting

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            VarNoLabel {
                Layout.fillWidth: true
                look: card.look
                textStyle: Metrics.TitleMedium
                text: qsTrId("clipboardOnEntryTitle")
            }
            VarNoLabel {
                Layout.fillWidth: true
                look: card.look
                textStyle: Metrics.BodySmall
                text: qsTrId("clipboardOnEntryHelp")
            }
        }
        VarNoSwitch {
            objectName: "unattended-clipboard-switch"
            checked: card.setting.shared
            onToggled: card.setting.share(checked)
            Accessible.name: qsTrId("clipboardOnEntryTitle")
            // The bus's actions set `checked` without `toggled`; they go through the setting as a click does.
            Accessible.onToggleAction: card.setting.share(!card.setting.shared)
            Accessible.onPressAction: card.setting.share(!card.setting.shared)
        }
    }
}
