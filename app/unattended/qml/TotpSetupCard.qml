// Registers the account's authenticator app: the QR code and setup key of a new enrolment, confirmed with a code.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

SectionCard {
    id: card
    required property ControlLook look
    required property Unattended unattended
    signal done()
    signal said(string text)

    TotpSetup {
        id: setup
        unattended: card.unattended
        onDone: card.done()
        onSaid: text => card.said(text)
    }
    Component.onCompleted: setup.start()

    LoadingMark {
        visible: setup.loading
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 40
        Layout.preferredHeight: 40
        kind: LoadingMark.Working
        Accessible.role: Accessible.Animation
        Accessible.name: qsTrId("gettingReady")
    }
    WarningCard {
        Layout.fillWidth: true
        visible: setup.error !== "" && setup.url === ""
        colors: card.colors
        text: setup.error
    }
    VarNoButton {
        visible: setup.error !== "" && setup.url === ""
        look: card.look
        kind: VarNoButton.Outlined
        text: qsTrId("checkAgain")
        Accessible.name: text
        onClicked: setup.start()
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: setup.url !== ""
        spacing: 12
        VarNoLabel {
            Layout.fillWidth: true
            look: card.look
            text: qsTrId("totpScanHelp")
        }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 196
            implicitHeight: 196
            color: "white"
            radius: 8
            QrCode {
                objectName: "totp-qr"
                anchors.fill: parent
                anchors.margins: 8
                text: setup.url
                Accessible.ignored: true
            }
        }
        VarNoLabel {
            Layout.fillWidth: true
            look: card.look
            textStyle: Metrics.BodySmall
            text: qsTrId("totpKeyHelp")
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextEdit {
                objectName: "totp-key"
                Layout.fillWidth: true
                text: setup.groupedKey
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.family: "monospace"
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: card.look.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            VarNoButton {
                objectName: "totp-copy-key"
                look: card.look
                kind: VarNoButton.Quiet
                text: "⧉"
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("copySetupKey")
                Accessible.name: qsTrId("copySetupKey")
                onClicked: setup.copyKey()
            }
        }
        VarNoLabel {
            Layout.fillWidth: true
            look: card.look
            textStyle: Metrics.TitleMedium
            text: qsTrId("totpCodeLabel")
        }
        CodeBoxes {
            objectName: "totp-code"
            Layout.fillWidth: true
            colors: card.colors
            label: qsTrId("totpCodeLabel")
            onChanged: text => setup.code = text
            onSubmitted: setup.confirm()
        }
        WarningCard {
            Layout.fillWidth: true
            visible: setup.error !== ""
            colors: card.colors
            text: setup.error
        }
        VarNoButton {
            objectName: "totp-confirm"
            Layout.fillWidth: true
            look: card.look
            text: qsTrId("confirm")
            enabled: setup.canConfirm
            Accessible.name: text
            onClicked: setup.confirm()
        }
    }
}
