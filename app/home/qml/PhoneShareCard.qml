// The narrow home page's share card: the heading and the button that starts sharing.
import QtQuick
import QtQuick.Layouts
import VarNo

HomeCard {
    id: card
    required property ControlLook look
    property bool canStart: true
    signal start()

    objectName: "home-share-card"
    cardLook: HomeCard.Accent
    padding: 20
    ShareCardTitle { Layout.fillWidth: true; look: card.look; size: 19 }
    VarNoButton {
        objectName: "home-share-start"
        Layout.fillWidth: true
        minimumHeight: 48
        look: card.look
        text: qsTrId("homeShareStart")
        enabled: card.canStart
        onClicked: card.start()
    }
}
