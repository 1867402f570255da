// The page around the authenticator set-up, opened from the account page; it closes once the app is set up.
import QtQuick
import QtQuick.Layouts
import VarNo

PageFrame {
    id: screen
    required property Unattended unattended
    signal said(string text)
    signal finished(bool setUp)

    title: qsTrId("totpSetupTitle")
    subtitle: qsTrId("totpIntro")
    backButton: true
    onBackRequested: screen.finished(false)

    TotpSetupCard {
        Layout.fillWidth: true
        colors: screen.colors
        look: screen.look
        unattended: screen.unattended
        onSaid: text => screen.said(text)
        onDone: {
            screen.said(qsTrId("totpSetUpDone"))
            screen.finished(true)
        }
    }
}
