// Asks for a name: confirmed only when the trimmed name is not empty, and answered trimmed.
import QtQuick
import QtQuick.Layouts
import VarNo

VarNoDialog {
    id: dialog
    property string help: ""
    property string initial: ""
    signal named(string name)

    readonly property string trimmed: field.text.trim()

    width: Math.min(420, (parent ? parent.width : 420) - 40)
    onAboutToShow: {
        field.text = initial
        field.forceActiveFocus()
    }

    function confirm() {
        if (trimmed === "")
            return
        dialog.named(trimmed)
        dialog.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        VarNoField {
            id: field
            objectName: "name-dialog-field"
            Layout.fillWidth: true
            look: dialog.look
            label: dialog.title
            onAccepted: dialog.confirm()
        }
        VarNoLabel {
            Layout.fillWidth: true
            visible: dialog.help !== ""
            look: dialog.look
            textStyle: Metrics.BodySmall
            text: dialog.help
        }
    }

    buttons: [
        VarNoButton {
            objectName: "name-dialog-cancel"
            look: dialog.look
            kind: VarNoButton.Quiet
            text: qsTrId("cancel")
            onClicked: dialog.close()
        },
        VarNoButton {
            objectName: "name-dialog-done"
            look: dialog.look
            kind: VarNoButton.Quiet
            text: qsTrId("ok")
            enabled: dialog.trimmed !== ""
            onClicked: dialog.confirm()
        }
    ]
}
