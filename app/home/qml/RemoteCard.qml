// Where the code or link of another device is typed. Signed out, asking needs a sign-in first.
import QtQuick
import QtQuick.Layouts
import VarNo

HomeCard {
    id: card
    required property ControlLook look
    property bool wide: true
    property bool sharing: false
    property alias target: field.text

    objectName: "home-remote-card"
    cardLook: HomeCard.Plain
    padding: wide ? 20 : 16

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        VarNoLabel {
            look: card.look
            font.pixelSize: card.wide ? 22 : 18
            font.weight: Font.Bold
            text: qsTrId("remoteTitle")
            wrapMode: Text.NoWrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        VarNoLabel {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBaseline
            look: card.look
            textStyle: Metrics.BodySmall
            text: qsTrId("signInNeeded")
        }
    }
    VarNoField {
        id: field
        objectName: "join-target"
        Layout.fillWidth: true
        look: card.look
        label: qsTrId("remoteTitle")
        placeholderText: qsTrId("joinHint")
        enabled: !card.sharing
        inputMethodHints: Qt.ImhNoPredictiveText
    }
    VarNoLabel {
        Layout.fillWidth: true
        visible: card.sharing
        look: card.look
        textStyle: Metrics.BodySmall
        text: qsTrId("notWhileSharing")
    }
}
