// Sets the password of entering without approval; the account's authenticator app is set up here first when it
// has none, and the readiness card tells how ready this computer is. Closes itself once the feature is on.
import QtQuick
import QtQuick.Layouts
import VarNo

PageFrame {
    id: screen
    required property Unattended unattended
    signal said(string text)
    signal finished()

    property bool shown: false

    title: qsTrId("setPasswordTitle")
    subtitle: qsTrId("setPasswordIntro")
    backButton: true
    onBackRequested: screen.finished()

    UnattendedSetup {
        id: setup
        unattended: screen.unattended
        onClosed: screen.finished()
    }
    Component.onCompleted: setup.begin()

    // A change made in the system's settings shows as soon as the app is back in front.
    readonly property bool inFront: Window.active
    onInFrontChanged: if (inFront) setup.checkReadiness()

    WarningCard {
        Layout.fillWidth: true
        visible: setup.enrolmentError !== ""
        colors: screen.colors
        text: setup.enrolmentError
    }
    VarNoButton {
        visible: setup.enrolmentError !== ""
        look: screen.look
        kind: VarNoButton.Outlined
        text: qsTrId("checkAgain")
        Accessible.name: text
        onClicked: setup.checkTotp()
    }
    VarNoLabel {
        Layout.fillWidth: true
        visible: setup.enrolmentError === "" && setup.enrolled === UnattendedSetup.No
        look: screen.look
        text: qsTrId("totpFirst")
    }
    // qmllint disable unqualified
    Loader {
        Layout.fillWidth: true
        active: setup.enrolmentError === "" && setup.enrolled === UnattendedSetup.No
        visible: active
        sourceComponent: TotpSetupCard {
            colors: screen.colors
            look: screen.look
            unattended: screen.unattended
            onSaid: text => screen.said(text)
            onDone: setup.enrolledNow()
        }
    }
    // qmllint enable unqualified

    VarNoLabel {
        Layout.fillWidth: true
        look: screen.look
        textStyle: Metrics.TitleMedium
        text: qsTrId("passwordLabel")
    }
    SecretField {
        objectName: "unattended-password"
        Layout.fillWidth: true
        look: screen.look
        colors: screen.colors
        label: qsTrId("passwordLabel")
        shown: screen.shown
        errorText: setup.problem
        onTextChanged: setup.password = text
        onToggleShown: screen.shown = !screen.shown
        onSubmitted: setup.save()
    }
    VarNoLabel {
        Layout.fillWidth: true
        look: screen.look
        textStyle: Metrics.BodySmall
        text: qsTrId("passwordHelp")
    }
    VarNoLabel {
        Layout.fillWidth: true
        look: screen.look
        textStyle: Metrics.TitleMedium
        text: qsTrId("typeAgain")
    }
    SecretField {
        objectName: "unattended-password-again"
        Layout.fillWidth: true
        look: screen.look
        colors: screen.colors
        label: qsTrId("typeAgain")
        shown: screen.shown
        errorText: setup.mismatch
        onTextChanged: setup.again = text
        onToggleShown: screen.shown = !screen.shown
        onSubmitted: setup.save()
    }
    WarningCard {
        Layout.fillWidth: true
        visible: setup.error !== ""
        colors: screen.colors
        text: setup.error
    }
    ReadinessCard {
        Layout.fillWidth: true
        visible: setup.readiness.length > 0
        colors: screen.colors
        look: screen.look
        checks: setup.readiness
        onOpenItem: item => setup.openReadiness(item)
        onCheckAgain: setup.checkReadiness()
    }

    actions: VarNoButton {
        objectName: "unattended-turn-on"
        Layout.fillWidth: true
        look: screen.look
        text: qsTrId("turnOn")
        enabled: setup.canSave
        Accessible.name: text
        onClicked: setup.save()
    }
}
