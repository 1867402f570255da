// Where the code or link of another device is typed. Signed out, asking needs a sign-in first.
import QtQuick
import QtQuick.Layouts
import VarNo

HomeCard {
    id: card
    required property ControlLook look
    required property RemoteAsker asker
    property bool wide: true
    property bool sharing: false
    property bool signedOut: false
    property alias target: field.text
    signal editName()

    readonly property bool canAsk: !sharing && !asker.busy && field.text.trim() !== ""

    function ask() {
        if (card.canAsk)
            card.asker.askTarget(field.text)
    }

    objectName: "home-remote-card"
    cardLook: HomeCard.Plain
    padding: wide ? 20 : 16

    // A code or link that a request took is spent: the next one typed is the whole field. Whatever else was typed
    // meanwhile stays.
    Connections {
        target: card.asker
        function onTargetTaken(taken) {
            if (field.text.trim() === taken)
                field.clear()
        }
    }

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
            visible: card.signedOut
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
        Accessible.description: card.sharing ? qsTrId("notWhileSharing") : ""
        onAccepted: card.ask()
    }
    VarNoButton {
        objectName: "home-remote-ask"
        Layout.fillWidth: true
        minimumHeight: 50
        look: card.look
        text: qsTrId("requestToConnect")
        enabled: card.canAsk
        Accessible.description: card.sharing ? qsTrId("notWhileSharing") : ""
        onClicked: card.ask()
    }
    VarNoLabel {
        Layout.fillWidth: true
        visible: card.sharing
        look: card.look
        textStyle: Metrics.BodySmall
        text: qsTrId("notWhileSharing")
    }
    RowLayout {
        Layout.fillWidth: true
        visible: !card.sharing && !card.signedOut && !card.asker.namedByAccount && card.asker.name !== ""
        spacing: 8
        VarNoLabel {
            objectName: "home-remote-name"
            Layout.fillWidth: true
            look: card.look
            textStyle: Metrics.BodySmall
            text: qsTrId("remoteSeenAs").arg(card.asker.name)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        VarNoButton {
            objectName: "home-remote-edit-name"
            look: card.look
            kind: VarNoButton.Quiet
            text: qsTrId("shareEditName")
            onClicked: card.editName()
        }
    }
}
