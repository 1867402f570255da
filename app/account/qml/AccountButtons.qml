// The account's two actions: "Sign out", and "Delete account" after a confirmation; both off while one runs.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: buttons
    required property ControlLook look
    required property VarNoColors colors
    required property AccountPageModel model
    spacing: 10

    VarNoButton {
        objectName: "account-sign-out"
        Layout.fillWidth: true
        look: buttons.look
        kind: VarNoButton.Outlined
        enabled: !buttons.model.busy
        text: qsTrId("accountSignOut")
        onClicked: buttons.model.signOut()
    }
    VarNoButton {
        objectName: "account-delete"
        Layout.fillWidth: true
        look: buttons.look
        kind: VarNoButton.Quiet
        enabled: !buttons.model.busy
        text: qsTrId("accountDelete")
        onClicked: confirm.open()
    }

    VarNoDialog {
        id: confirm
        objectName: "account-delete-dialog"
        parent: Overlay.overlay
        colors: buttons.colors
        look: buttons.look
        width: Math.min(440, (parent ? parent.width : 440) - 40)
        title: qsTrId("accountDeleteTitle")
        VarNoLabel {
            width: parent.width
            look: buttons.look
            text: qsTrId("accountDeleteText")
        }
        buttons: [
            VarNoButton {
                look: buttons.look
                kind: VarNoButton.Quiet
                text: qsTrId("cancel")
                onClicked: confirm.close()
            },
            VarNoButton {
                objectName: "account-delete-confirm"
                look: buttons.look
                kind: VarNoButton.Stop
                text: qsTrId("accountDelete")
                onClicked: {
                    confirm.close()
                    buttons.model.deleteAccount()
                }
            }
        ]
    }
}
