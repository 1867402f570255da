// An offer of files from the other side: the count and total, each file, where they go, and the answers.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

FileCardFrame {
    id: card
    required property SessionFiles files
    required property ControlLook look
    readonly property fileCard batch: files.incomingCard

    objectName: "file-offer"
    highlighted: true

    VarNoText {
        Layout.fillWidth: true
        text: card.batch.title
        color: card.mainText
        font.pixelSize: 15
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Repeater {
        model: card.batch.names.length
        delegate: RowLayout {
            id: row
            required property int index
            Layout.fillWidth: true
            spacing: 8
            Text { text: "🗎"; color: card.mainText; font.pixelSize: 16; Accessible.ignored: true }
            VarNoText {
                Layout.fillWidth: true
                objectName: "file-offer-name-" + row.index
                // The peer's name for the file, shown as it is and never read as markup.
                text: card.batch.names[row.index]
                color: card.mainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            VarNoText {
                text: card.batch.sizes[row.index]
                color: card.mutedText
            }
        }
    }
    Label {
        Layout.fillWidth: true
        text: card.files.saveNote
        color: card.mutedText
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        VarNoButton {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            objectName: "file-offer-accept"
            focusPolicy: card.buttonFocus
            look: card.look
            text: qsTrId("filesAccept")
            onClicked: card.files.acceptOffer()
        }
        VarNoButton {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            objectName: "file-offer-decline"
            focusPolicy: card.buttonFocus
            look: card.look
            kind: VarNoButton.Outlined
            text: qsTrId("filesDecline")
            onClicked: card.files.decline()
        }
    }
}
