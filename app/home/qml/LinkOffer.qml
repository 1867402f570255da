// A join link that came from outside (a click or a second start), shown before anything is sent: joining tells
// whoever made the link this side's name and device, so it happens only when the user says so.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

VarNoDialog {
    id: dialog
    required property string link
    signal join()

    objectName: "link-offer"
    width: Math.min(460, (parent ? parent.width : 460) - 40)
    title: qsTrId("linkOfferTitle")

    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        VarNoLabel {
            Layout.fillWidth: true
            look: dialog.look
            text: qsTrId("linkOfferText")
        }
        VarNoLabel {
            objectName: "link-offer-link"
            Layout.fillWidth: true
            look: dialog.look
            textStyle: Metrics.BodySmall
            wrapMode: Text.WrapAnywhere
            text: dialog.link
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    buttons: [
        VarNoButton {
            objectName: "link-offer-decline"
            look: dialog.look
            kind: VarNoButton.Quiet
            text: qsTrId("linkOfferDecline")
            onClicked: dialog.close()
        },
        VarNoButton {
            objectName: "link-offer-join"
            look: dialog.look
            text: qsTrId("requestToConnect")
            onClicked: {
                dialog.join()
                dialog.close()
            }
        }
    ]
}
