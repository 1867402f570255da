// The wait between joining a share and entering it: who the sharer is and a waiting card while the sharer
// decides. The request goes out once the page is on screen; the page closes when the session opens, with the
// reason when it does not, or when the user cancels (which withdraws the request).
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

PageFrame {
    id: page
    required property RemoteRequest request
    // The page has closed; `text` is what the user is told, empty for nothing.
    signal closed(string text)

    objectName: "remote-request"
    title: qsTrId("viewerRequestTitle")
    subtitle: qsTrId("viewerRequestSubtitle")

    StackView.onActivated: page.request.send()

    Connections {
        target: page.request
        function onChanged() {
            if (page.request.stage === RemoteRequest.Entered || page.request.stage === RemoteRequest.Closed)
                page.closed(page.request.closingText)
        }
    }

    VarNoLabel {
        Layout.fillWidth: true
        look: page.look
        textStyle: Metrics.BodySmall
        text: qsTrId("viewerRequestSharer")
    }
    RequesterRow {
        Layout.fillWidth: true
        colors: page.colors
        look: page.look
        title: page.request.sharerName
        details: page.request.sharerDevice
        badgeName: page.request.sharerName
    }
    VarNoLabel {
        Layout.fillWidth: true
        look: page.look
        textStyle: Metrics.BodySmall
        text: qsTrId("viewerRequestHelp")
    }
    WaitingCard {
        Layout.fillWidth: true
        colors: page.colors
        look: page.look
        kind: LoadingMark.Answer
        text: qsTrId("viewerRequestWaiting")
    }

    actions: [
        VarNoButton {
            objectName: "remote-request-cancel"
            Layout.fillWidth: true
            look: page.look
            kind: VarNoButton.Outlined
            text: qsTrId("viewerRequestCancel")
            onClicked: page.request.cancel()
        }
    ]
}
