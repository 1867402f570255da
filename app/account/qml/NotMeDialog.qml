// "This wasn't you?": asks before disowning an entry without approval; on yes the entry is disowned, which signs
// the entering device out and stops the entered one letting devices in without approval.
import QtQuick
import QtQuick.Controls
import VarNo

VarNoDialog {
    id: dialog
    required property EntryNotices notices
    property string entryId: ""
    property bool intoThisDevice: false
    property string question: ""
    // Set from "Yes, not me" until the answer comes: only the dialog that asked tells its page how it went.
    property bool waiting: false
    signal said(string text, int shownFor)
    signal disowned()

    function ask(id, fromName, toName, intoThis) {
        dialog.entryId = id
        dialog.intoThisDevice = intoThis
        dialog.question = dialog.notices.notMeQuestion(fromName, toName)
        dialog.open()
    }

    title: qsTrId("notMeTitle")
    width: Math.min(440, (parent ? parent.width : 440) - 40)

    VarNoLabel {
        width: parent.width
        look: dialog.look
        text: dialog.question
    }

    Connections {
        target: dialog.notices
        enabled: dialog.waiting
        function onDisowned(entryId, text) {
            dialog.waiting = false
            dialog.said(text, 10000)
            dialog.disowned()
        }
        function onSaid(text) {
            dialog.waiting = false
            dialog.said(text, 0)
        }
    }

    buttons: [
        VarNoButton {
            look: dialog.look
            kind: VarNoButton.Quiet
            text: qsTrId("cancel")
            Accessible.name: text
            onClicked: dialog.close()
        },
        VarNoButton {
            look: dialog.look
            kind: VarNoButton.Stop
            text: qsTrId("notMeYes")
            Accessible.name: text
            onClicked: {
                dialog.close()
                dialog.waiting = true
                dialog.notices.disown(dialog.entryId, dialog.intoThisDevice)
            }
        }
    ]
}
