// Signing in to one saved VNC device: the warning that VNC is not encrypted, the user name for a Mac, the
// password, and whether to remember it; while connecting, a waiting card and Cancel.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

PageFrame {
    id: page
    required property VncConnectModel model
    signal edit()
    signal said(string text)

    objectName: "vnc-connect"
    title: model.name
    subtitle: model.summary
    backButton: true

    Connections {
        target: page.model
        function onFailed(text) { page.said(text) }
    }

    WarningCard {
        Layout.fillWidth: true
        colors: page.colors
        text: qsTrId("vncWarning")
    }
    WaitingCard {
        Layout.fillWidth: true
        visible: page.model.busy
        colors: page.colors
        look: page.look
        text: qsTrId("vncConnecting")
    }
    ColumnLayout {
        Layout.fillWidth: true
        visible: !page.model.busy
        spacing: 8

        VarNoLabel {
            visible: page.model.isMac
            look: page.look
            textStyle: Metrics.LabelLarge
            text: qsTrId("vncMacUser")
        }
        VarNoField {
            objectName: "vnc-connect-user"
            Layout.fillWidth: true
            visible: page.model.isMac
            look: page.look
            label: qsTrId("vncMacUser")
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            text: page.model.username
            onTextEdited: page.model.username = text
            onAccepted: passwordField.forceActiveFocus()
        }
        VarNoLabel {
            Layout.topMargin: 4
            look: page.look
            textStyle: Metrics.LabelLarge
            text: page.model.isMac ? qsTrId("vncMacPassword") : qsTrId("vncPassword")
        }
        VarNoField {
            id: passwordField
            objectName: "vnc-connect-password"
            Layout.fillWidth: true
            look: page.look
            label: page.model.isMac ? qsTrId("vncMacPassword") : qsTrId("vncPassword")
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhSensitiveData | Qt.ImhHiddenText
            text: page.model.password
            onTextEdited: page.model.password = text
            onAccepted: page.model.connectDevice()
        }
        VarNoLabel {
            Layout.fillWidth: true
            look: page.look
            textStyle: Metrics.BodySmall
            text: page.model.isMac ? qsTrId("vncMacPasswordHelp") : qsTrId("vncPasswordHelp")
        }
        CheckBox {
            objectName: "vnc-connect-remember"
            Layout.fillWidth: true
            Layout.minimumHeight: 44
            visible: page.model.canRemember
            text: qsTrId("vncRemember")
            checked: page.model.remember
            onToggled: page.model.remember = checked
            Accessible.name: text
        }
        VarNoLabel {
            Layout.fillWidth: true
            look: page.look
            textStyle: Metrics.BodySmall
            text: page.model.canRemember ? qsTrId("vncRememberHelp") : qsTrId("vncNotKept")
        }
    }

    actions: [
        VarNoButton {
            objectName: "vnc-connect-cancel"
            Layout.fillWidth: true
            visible: page.model.busy
            look: page.look
            kind: VarNoButton.Outlined
            text: qsTrId("cancel")
            onClicked: page.model.cancel()
        },
        VarNoButton {
            objectName: "vnc-connect-go"
            Layout.fillWidth: true
            visible: !page.model.busy
            enabled: page.model.canConnect
            look: page.look
            text: qsTrId("vncConnect")
            onClicked: page.model.connectDevice()
        },
        VarNoButton {
            objectName: "vnc-connect-edit"
            Layout.fillWidth: true
            visible: !page.model.busy
            look: page.look
            kind: VarNoButton.Quiet
            text: qsTrId("vncEdit")
            onClicked: page.edit()
        }
    ]
}
