// The ways to sign in or sign up: a browser sign-in with LINE or Google, or a one-time code to a mobile number or
// an e-mail address. Leaves with finished(true) once signed in, after the heard-from question.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

PageFrame {
    id: page
    required property AccountScreens screens
    readonly property SignInModel model: screens.signIn(page)
    signal finished(bool signedIn)
    signal getHelp()
    signal said(string text)

    objectName: "sign-in"
    title: qsTrId("signInTitle")
    subtitle: qsTrId("signInSubtitle")
    backButton: StackView.view !== null && StackView.index > 0
    onBackRequested: StackView.view.pop()

    function leave(signedIn) {
        if (page.StackView.view)
            page.StackView.view.pop(page.StackView.view.get(page.StackView.index - 1))
        page.finished(signedIn)
    }

    // A sign-in that made a new account asks once where the user heard of the product.
    function done() {
        if (page.screens.session.heardFromPending)
            heardFrom.open()
        else
            leave(true)
    }

    Connections {
        target: page.model
        function onSaid(text) { page.said(text) }
        function onCodeSent(code) {
            page.StackView.view.push(codePage, { code: code })
        }
        function onSignedIn() {
            if (page.StackView.view && page.StackView.view.currentItem !== page)
                page.StackView.view.pop(page)
            page.done()
        }
    }

    WarningCard {
        Layout.fillWidth: true
        visible: page.model.signedOutText !== ""
        colors: page.colors
        text: page.model.signedOutText
    }

    LoadingMark {
        Layout.alignment: Qt.AlignHCenter
        visible: !page.model.waysKnown
        width: 48
        height: 48
        kind: LoadingMark.Working
        Accessible.role: Accessible.Animation
        Accessible.name: qsTrId("gettingReady")
    }

    // While the browser is out, the way back is open: the user may give it up rather than wait for it to end.
    ColumnLayout {
        Layout.fillWidth: true
        visible: page.model.browserWaiting
        spacing: 12
        VarNoLabel {
            Layout.fillWidth: true
            look: page.look
            textStyle: Metrics.BodyMedium
            text: qsTrId("signInBrowserWaiting")
        }
        VarNoButton {
            objectName: "sign-in-browser-cancel"
            Layout.fillWidth: true
            look: page.look
            kind: VarNoButton.Outlined
            text: qsTrId("cancel")
            onClicked: page.model.cancelBrowser()
        }
    }

    ColumnLayout {
        id: ways
        readonly property bool providers: page.model.line || page.model.google
        readonly property bool codes: page.model.phone || page.model.email
        Layout.fillWidth: true
        visible: page.model.waysKnown
        enabled: !page.model.busy
        spacing: 12

        ProviderButton {
            objectName: "sign-in-line"
            Layout.fillWidth: true
            visible: page.model.line
            colors: page.colors
            dark: page.colors.page.hslLightness < 0.5
            provider: SignInModel.Line
            text: qsTrId("signInLine")
            onClicked: page.model.signInWithBrowser(SignInModel.Line)
        }
        ProviderButton {
            objectName: "sign-in-google"
            Layout.fillWidth: true
            visible: page.model.google
            colors: page.colors
            dark: page.colors.page.hslLightness < 0.5
            provider: SignInModel.Google
            text: qsTrId("signInGoogle")
            onClicked: page.model.signInWithBrowser(SignInModel.Google)
        }

        RowLayout {
            Layout.fillWidth: true
            visible: ways.providers && ways.codes
            spacing: 12
            Rectangle { Layout.fillWidth: true; height: 1; color: page.colors.line }
            VarNoLabel { look: page.look; textStyle: Metrics.BodySmall; text: qsTrId("signInOr") }
            Rectangle { Layout.fillWidth: true; height: 1; color: page.colors.line }
        }

        ChannelTabs {
            Layout.fillWidth: true
            visible: page.model.phone && page.model.email
            look: page.look
            model: page.model
        }

        VarNoLabel {
            visible: ways.codes
            look: page.look
            textStyle: Metrics.LabelLarge
            text: destination.label
        }
        VarNoField {
            id: destination
            objectName: "sign-in-destination"
            Layout.fillWidth: true
            visible: ways.codes
            look: page.look
            label: page.model.channel === SignInModel.Phone ? qsTrId("signInPhone") : qsTrId("signInEmail")
            placeholderText: page.model.channel === SignInModel.Phone ? qsTrId("signInPhoneHint") : "name@example.com"
            inputMethodHints: (page.model.channel === SignInModel.Phone ? Qt.ImhDialableCharactersOnly
                                                                          : Qt.ImhEmailCharactersOnly)
                              | Qt.ImhNoPredictiveText
            onAccepted: page.model.sendCode(text)
        }
        VarNoButton {
            objectName: "sign-in-send-code"
            Layout.fillWidth: true
            visible: ways.codes
            look: page.look
            text: qsTrId("signInSendCode")
            onClicked: page.model.sendCode(destination.text)
        }

        WarningCard {
            Layout.fillWidth: true
            visible: !ways.providers && !ways.codes
            colors: page.colors
            text: qsTrId("signInUnavailable")
        }
    }

    actions: [
        VarNoButton {
            objectName: "sign-in-get-help"
            Layout.fillWidth: true
            look: page.look
            kind: VarNoButton.Quiet
            enabled: !page.model.busy
            text: qsTrId("signInGetHelp")
            onClicked: {
                page.leave(false)
                page.getHelp()
            }
        }
    ]

    // qmllint disable unqualified
    Component {
        id: codePage
        SignInCodePage {
            colors: page.colors
            look: page.look
            onSaid: text => page.said(text)
        }
    }
    // qmllint enable unqualified

    HeardFromDialog {
        id: heardFrom
        parent: Overlay.overlay
        colors: page.colors
        look: page.look
        onAnswered: key => {
            page.screens.session.answerHeardFrom(key)
            page.leave(true)
        }
    }
}
