// The switch of entering without approval for this computer: in full on the account page (status, help, the
// outdated warning, the clipboard card, "Change password", the authenticator card), compact on the home page's
// share card (title, one line and the switch). Turning it on opens the set-up screen, which does the turning on.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: section
    required property VarNoColors colors
    required property ControlLook look
    required property Unattended unattended
    required property ClipboardOnEntry clipboard
    property bool compact: false
    property bool onAccent: false
    property string supportAddress: ""
    signal said(string text)
    // A part that has just come up and asks to be seen: the page scrolls it into view.
    signal wantsView(Item part)

    readonly property bool on: unattended.state === Unattended.On

    visible: unattended.available
    spacing: 12

    // Once the owner check passed, the set-up screen or the authenticator's is asked of the model: the page under
    // every other page shows it, in the page's look, so that it outlives this section.
    UnattendedSwitch {
        id: turning
        unattended: section.unattended
        onSaid: text => section.said(text)
    }

    // The switches show the model's state; a change asks for it and waits for the model.
    function flip(control) {
        control.checked = Qt.binding(() => section.on)
        if (section.on) turning.turnOff()
        else turning.turnOn()
    }

    // The compact form.
    ColumnLayout {
        Layout.fillWidth: true
        visible: section.compact
        spacing: 4
        Label {
            Layout.fillWidth: true
            text: qsTrId("unattendedCompactTitle")
            font.pixelSize: 14
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            color: section.onAccent ? section.colors.onAccent : section.colors.ink
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Label {
                Layout.fillWidth: true
                text: qsTrId("unattendedCompactText")
                font.pixelSize: 14
                lineHeight: 1.5
                wrapMode: Text.Wrap
                opacity: section.onAccent ? 0.88 : 1
                color: section.onAccent ? section.colors.onAccent : section.colors.inkSoft
            }
            VarNoSwitch {
                id: compactSwitch
                objectName: "unattended-switch-compact"
                checked: section.on
                enabled: !turning.busy
                // On the accent card the switch takes the card's colours: a light knob and track, the unchecked
                // track a wash of white.
                Material.theme: section.onAccent ? Material.Dark : section.Material.theme
                Material.accent: section.onAccent ? section.colors.onAccent : section.colors.accent
                Accessible.name: qsTrId("unattendedCompactTitle")
                // The bus's actions set `checked` without `toggled`, so they flip through the model as a click does.
                Accessible.onToggleAction: section.flip(compactSwitch)
                Accessible.onPressAction: section.flip(compactSwitch)
                onToggled: section.flip(compactSwitch)
            }
        }
    }

    // Nothing on this computer could ask the owner: what is missing, in either form, and the settings where the
    // user mends it when it is theirs to mend.
    Rectangle {
        objectName: "unattended-owner-offer"
        Layout.fillWidth: true
        visible: turning.settingsOffered
        onVisibleChanged: if (visible) section.wantsView(this)
        implicitHeight: offerRow.implicitHeight + 28
        radius: 14
        color: section.colors.warningCard
        border.width: 1
        border.color: section.colors.warningCardLine
        RowLayout {
            id: offerRow
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 10
            Label {
                Layout.fillWidth: true
                text: turning.offerText
                wrapMode: Text.Wrap
                font: Metrics.font(Metrics.BodyMedium)
                color: section.colors.warningCardText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            VarNoButton {
                objectName: "unattended-owner-settings"
                visible: turning.offersSettings
                look: section.look
                kind: VarNoButton.Outlined
                text: qsTrId("readinessOpenSettings")
                Accessible.name: text
                onClicked: turning.openSettings()
            }
            VarNoButton {
                objectName: "unattended-owner-offer-close"
                Layout.alignment: Qt.AlignTop
                look: section.look
                kind: VarNoButton.Quiet
                text: "✕"
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("noticeClose")
                Accessible.name: qsTrId("noticeClose")
                onClicked: turning.closeOffer()
            }
        }
    }

    // The full form.
    WarningCard {
        Layout.fillWidth: true
        visible: !section.compact && section.unattended.state === Unattended.Outdated
        colors: section.colors
        text: qsTrId("unattendedOutdated")
    }
    SectionCard {
        Layout.fillWidth: true
        visible: !section.compact
        colors: section.colors
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Label {
                objectName: "unattended-status"
                Layout.fillWidth: true
                text: section.on ? qsTrId("unattendedOn") : qsTrId("unattendedOff")
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: section.on ? section.colors.accentDeep : section.colors.inkMuted
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTrId("unattendedTitle") + ": " + text
            }
            VarNoSwitch {
                id: fullSwitch
                objectName: "unattended-switch"
                checked: section.on
                enabled: !turning.busy
                Accessible.name: qsTrId("unattendedTitle")
                // The bus's actions set `checked` without `toggled`, so they flip through the model as a click does.
                Accessible.onToggleAction: section.flip(fullSwitch)
                Accessible.onPressAction: section.flip(fullSwitch)
                onToggled: section.flip(fullSwitch)
            }
        }
        VarNoLabel {
            Layout.fillWidth: true
            look: section.look
            textStyle: Metrics.BodySmall
            text: qsTrId("unattendedHelp")
        }
    }
    ClipboardOnEntryCard {
        Layout.fillWidth: true
        visible: !section.compact && section.on
        colors: section.colors
        look: section.look
        setting: section.clipboard
    }
    VarNoButton {
        objectName: "unattended-change-password"
        visible: !section.compact && section.on
        look: section.look
        kind: VarNoButton.Outlined
        text: qsTrId("changePassword")
        enabled: !turning.busy
        Accessible.name: text
        onClicked: turning.turnOn()
    }
    AuthenticatorCard {
        Layout.fillWidth: true
        visible: !section.compact
        colors: section.colors
        look: section.look
        unattended: section.unattended
        supportAddress: section.supportAddress
        enabled: !turning.busy
        onSetUp: turning.setUpAuthenticator()
    }
}
