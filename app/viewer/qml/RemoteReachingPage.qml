// The wait between an ask and its request: the other side is being reached. Cancel, or the page leaving the stack
// by any way, gives the ask up; the request's page takes its place once the other side answers.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

PageFrame {
    id: page
    signal cancelled()

    objectName: "remote-reaching"
    title: qsTrId("remoteTitle")

    StackView.onRemoved: page.cancelled()

    WaitingCard {
        objectName: "remote-reaching-waiting"
        Layout.fillWidth: true
        colors: page.colors
        look: page.look
        text: qsTrId("remoteReaching")
    }

    actions: [
        VarNoButton {
            objectName: "remote-reaching-cancel"
            Layout.fillWidth: true
            look: page.look
            kind: VarNoButton.Outlined
            text: qsTrId("cancel")
            onClicked: page.cancelled()
        }
    ]
}
