// The six-digit code sent to a number or address: the sixth digit verifies, a countdown until another code may be
// asked for, then "Send a new code".
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

PageFrame {
    id: page
    required property SignInCodeModel code
    signal said(string text)

    objectName: "sign-in-code"
    title: qsTrId("signInCodeTitle")
    subtitle: qsTrId("signInCodeSent").arg(code.destination)
    backButton: true
    onBackRequested: StackView.view.pop()
    StackView.onRemoved: code.leave()
    // The person came here to type the code: the boxes have the cursor once the page has come in.
    StackView.onActivated: boxes.takeFocus()

    Connections {
        target: page.code
        function onSaid(text) { page.said(text) }
        function onRefused() { boxes.text = "" }
    }

    CodeBoxes {
        id: boxes
        objectName: "sign-in-code"
        Layout.fillWidth: true
        colors: page.colors
        autofocus: true
        enabled: !page.code.busy
        label: qsTrId("signInCodeTitle")
        onChanged: text => { if (text.length === 6) page.code.verify(text) }
        onSubmitted: text => page.code.verify(text)
    }

    VarNoLabel {
        Layout.fillWidth: true
        visible: page.code.secondsLeft > 0
        horizontalAlignment: Text.AlignHCenter
        look: page.look
        textStyle: Metrics.BodySmall
        text: qsTrId("signInResendIn").arg(page.code.waitText)
    }
    VarNoButton {
        objectName: "sign-in-resend"
        Layout.alignment: Qt.AlignHCenter
        visible: page.code.secondsLeft === 0
        enabled: !page.code.busy
        look: page.look
        kind: VarNoButton.Quiet
        text: qsTrId("signInResend")
        onClicked: page.code.resend()
    }

    actions: [
        VarNoButton {
            objectName: "sign-in-verify"
            Layout.fillWidth: true
            look: page.look
            enabled: !page.code.busy
            text: qsTrId("signInConfirm")
            onClicked: page.code.verify(boxes.text)
        }
    ]
}
