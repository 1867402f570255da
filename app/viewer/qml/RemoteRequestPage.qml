// The wait between joining a share and entering it: who the sharer is and a waiting card while the sharer
// decides. The request goes out once the page is on screen; the page closes when the session opens, with the
// reason when it does not, or when the user cancels. Leaving the stack by any way before entering withdraws the
// request.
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
    StackView.onRemoved: page.request.cancel()

    Connections {
        target: page.request
        function onChanged() {
            if (page.request.stage === RemoteRequest.Entered || page.request.stage === RemoteRequest.Closed)
                page.closed(page.request.closingText)
        }
    }

    PeerCard {
        Layout.fillWidth: true
        colors: page.colors
        look: page.look
        label: qsTrId("viewerRequestSharer")
        name: page.request.sharerName
        deviceName: page.request.sharerDevice
        kind: page.request.sharerKind
        os: page.request.sharerOs
        appVersion: page.request.sharerAppVersion
        photo: page.request.sharerPhoto
        snapshot: page.request.snapshot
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
