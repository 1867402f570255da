// Whether the account has an authenticator app, and the way to set one up.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

SectionCard {
    id: card
    required property ControlLook look
    required property Unattended unattended
    property string supportAddress: ""
    signal setUp()

    Component.onCompleted: unattended.readTotp()

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Label {
            Layout.fillWidth: true
            text: qsTrId("authenticatorApp")
            elide: Text.ElideRight
            font: Metrics.font(Metrics.TitleMedium)
            color: card.look.text
        }
        Label {
            objectName: "authenticator-status"
            Layout.alignment: Qt.AlignVCenter
            visible: card.unattended.totp !== Unattended.Unknown
            text: card.unattended.totp === Unattended.SetUp ? qsTrId("totpStatusSet") : qsTrId("totpStatusNotSet")
            font: Metrics.font(Metrics.LabelLarge)
            color: card.unattended.totp === Unattended.SetUp ? card.colors.successText : card.colors.inkMuted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    VarNoLabel {
        Layout.fillWidth: true
        look: card.look
        textStyle: Metrics.BodySmall
        text: qsTrId("totpIntro")
    }
    VarNoButton {
        objectName: "authenticator-set-up"
        visible: card.unattended.totp === Unattended.NotSetUp
        look: card.look
        kind: VarNoButton.Outlined
        text: qsTrId("totpSetupTitle")
        Accessible.name: text
        onClicked: card.setUp()
    }
    VarNoLabel {
        Layout.fillWidth: true
        visible: card.unattended.totp === Unattended.SetUp
        look: card.look
        textStyle: Metrics.BodySmall
        text: qsTrId("totpLost").arg(card.supportAddress)
    }
}
