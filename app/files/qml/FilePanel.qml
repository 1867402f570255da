// A session's file transfer as at most two cards: the incoming batch (an offer while it waits for an answer)
// first, then the outgoing one.
import QtQuick
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: panel
    required property SessionFiles files
    required property VarNoColors colors
    required property ControlLook look
    // Over the remote picture, in fixed dark colours.
    property bool dark: false
    // How the cards' buttons take the keyboard focus.
    property int buttonFocus: Qt.StrongFocus

    spacing: 10

    FileOfferCard {
        Layout.fillWidth: true
        visible: panel.files.incomingCard.shown && panel.files.incomingCard.offer
        files: panel.files
        colors: panel.colors
        look: panel.look
        dark: panel.dark
        buttonFocus: panel.buttonFocus
    }
    FileBatchCard {
        Layout.fillWidth: true
        visible: panel.files.incomingCard.shown && !panel.files.incomingCard.offer
        files: panel.files
        colors: panel.colors
        look: panel.look
        dark: panel.dark
        buttonFocus: panel.buttonFocus
        incoming: true
    }
    FileBatchCard {
        Layout.fillWidth: true
        visible: panel.files.outgoingCard.shown
        files: panel.files
        colors: panel.colors
        look: panel.look
        dark: panel.dark
        buttonFocus: panel.buttonFocus
        incoming: false
    }
}
