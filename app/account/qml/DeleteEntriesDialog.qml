// Deletes one entry or the whole history with the 6-digit code of the authenticator app; a refused code keeps the
// dialog open with why and an empty code.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

VarNoDialog {
    id: dialog
    property DeleteEntries model: null
    signal deleted()

    title: dialog.model && !dialog.model.all ? qsTrId("entryDeleteOneTitle") : qsTrId("entryDeleteAllTitle")
    width: Math.min(440, (parent ? parent.width : 440) - 40)
    closePolicy: dialog.model && dialog.model.busy ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: {
        boxes.text = ""
        boxes.autofocus = true
    }

    Connections {
        target: dialog.model
        function onDeleted() {
            dialog.close()
            dialog.deleted()
        }
        function onChanged() {
            if (dialog.model.code !== boxes.text)
                boxes.text = dialog.model.code
        }
    }

    Flickable {
        anchors.fill: parent
        implicitWidth: column.implicitWidth
        implicitHeight: Math.min(column.implicitHeight, 420)
        contentHeight: column.implicitHeight
        clip: true
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 14
            VarNoLabel {
                Layout.fillWidth: true
                look: dialog.look
                text: qsTrId("entryDeleteText")
            }
            CodeBoxes {
                id: boxes
                objectName: "entry-delete-code"
                Layout.fillWidth: true
                colors: dialog.colors
                label: qsTrId("totpCodeLabel")
                enabled: dialog.model !== null && !dialog.model.busy
                onChanged: text => { if (dialog.model) dialog.model.code = text }
                onSubmitted: if (dialog.model) dialog.model.submit()
            }
            VarNoLabel {
                Layout.fillWidth: true
                visible: dialog.model !== null && dialog.model.error !== ""
                look: dialog.look
                color: dialog.colors.danger
                text: dialog.model ? dialog.model.error : ""
            }
        }
    }

    buttons: [
        VarNoButton {
            objectName: "entry-delete-cancel"
            look: dialog.look
            kind: VarNoButton.Quiet
            enabled: dialog.model !== null && !dialog.model.busy
            text: qsTrId("cancel")
            Accessible.name: text
            onClicked: dialog.close()
        },
        VarNoButton {
            objectName: "entry-delete-confirm"
            look: dialog.look
            kind: VarNoButton.Stop
            enabled: dialog.model !== null && dialog.model.canDelete
            text: qsTrId("entryDelete")
            Accessible.name: text
            onClicked: dialog.model.submit()
        }
    ]
}
