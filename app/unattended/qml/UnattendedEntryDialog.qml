// Asks for the password of an own device and the authenticator's code before entering it without approval; the
// user may instead ask for approval, or cancel.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

VarNoDialog {
    id: dialog
    property string deviceName: ""
    property string error: ""
    property string secret: ""
    signal enterWith(string password, string code)
    signal askForApproval()
    // Closed without an answer (Cancel, Escape or from outside), told as the dialog begins to close, so that an ask
    // started while it fades out finds this one ended.
    signal dismissed()
    property bool answered: false

    property bool shown: false
    readonly property bool canEnter: password.text !== "" && UnattendedRules.codeFits(code.text)

    title: qsTrId("enterDeviceTitle").arg(deviceName)
    width: Math.min(440, (parent ? parent.width : 440) - 40)
    // The other device's password leaves the dialog with it, whichever way it closed.
    onClosed: {
        password.text = ""
        code.text = ""
        secret = ""
    }
    onAboutToHide: if (!answered) dismissed()
    onAboutToShow: {
        answered = false
        shown = false
        password.text = secret
        code.text = ""
        if (secret === "") password.fieldFocus = true
        else code.autofocus = true
    }

    function tryEnter() {
        if (!canEnter)
            return
        dialog.answered = true
        dialog.enterWith(password.text, code.text.trim())
        dialog.close()
    }

    Flickable {
        anchors.fill: parent
        implicitWidth: column.implicitWidth
        implicitHeight: Math.min(column.implicitHeight, 480)
        contentHeight: column.implicitHeight
        clip: true
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 12
            VarNoLabel {
                Layout.fillWidth: true
                look: dialog.look
                text: qsTrId("entryHelp")
            }
            WarningCard {
                Layout.fillWidth: true
                visible: dialog.error !== ""
                colors: dialog.colors
                text: dialog.error
            }
            SecretField {
                id: password
                objectName: "entry-password"
                Layout.fillWidth: true
                look: dialog.look
                colors: dialog.colors
                label: qsTrId("passwordPill")
                placeholder: qsTrId("passwordPill")
                shown: dialog.shown
                errorText: UnattendedRules.fitsEnglish(password.text) ? "" : qsTrId("passwordNotEnglish")
                onToggleShown: dialog.shown = !dialog.shown
            }
            VarNoLabel {
                Layout.fillWidth: true
                look: dialog.look
                textStyle: Metrics.BodySmall
                text: qsTrId("entryCodeLabel")
            }
            CodeBoxes {
                id: code
                objectName: "entry-code"
                Layout.fillWidth: true
                colors: dialog.colors
                label: qsTrId("entryCodeLabel")
                onSubmitted: dialog.tryEnter()
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 4
                Label {
                    text: qsTrId("noCode")
                    color: dialog.colors.inkMuted
                    font: Metrics.font(Metrics.BodyMedium)
                }
                VarNoButton {
                    objectName: "entry-ask-approval"
                    look: dialog.look
                    kind: VarNoButton.Quiet
                    text: qsTrId("askApprovalInstead")
                    Accessible.name: text
                    onClicked: {
                        dialog.answered = true
                        dialog.askForApproval()
                        dialog.close()
                    }
                }
            }
        }
    }

    buttons: [
        VarNoButton {
            objectName: "entry-cancel"
            look: dialog.look
            kind: VarNoButton.Outlined
            text: qsTrId("cancel")
            Accessible.name: text
            onClicked: dialog.close()
        },
        VarNoButton {
            objectName: "entry-enter"
            look: dialog.look
            text: qsTrId("enter")
            enabled: dialog.canEnter
            Accessible.name: text
            onClicked: dialog.tryEnter()
        }
    ]
}
