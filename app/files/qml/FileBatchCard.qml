// A batch of files in one direction: its status, the names, the progress while moving, and cancel, close or
// "Show in folder" for received files.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

FileCardFrame {
    id: card
    required property SessionFiles files
    required property ControlLook look
    required property bool incoming
    readonly property fileCard batch: incoming ? files.incomingCard : files.outgoingCard

    objectName: incoming ? "incoming-files" : "outgoing-files"

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Text { text: card.incoming ? "⬇" : "⬆"; color: card.mainText; font.pixelSize: 18; Accessible.ignored: true }
        VarNoText {
            Layout.fillWidth: true
            objectName: card.objectName + "-status"
            text: card.batch.title
            color: card.mainText
            font.pixelSize: 14
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        VarNoButton {
            visible: card.batch.open
            objectName: card.objectName + "-cancel"
            focusPolicy: card.buttonFocus
            look: card.look
            kind: VarNoButton.Quiet
            text: qsTrId("filesCancel")
            onClicked: card.files.cancel(card.incoming)
        }
        RoundButton {
            visible: !card.batch.open
            objectName: card.objectName + "-close"
            focusPolicy: card.buttonFocus
            flat: true
            text: "✕"
            // Drawn in the card's own text colour: the style's would be dark on the dark card.
            contentItem: Text {
                text: "✕"
                color: card.mainText
                font.pixelSize: 16
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("filesClose")
            Accessible.name: qsTrId("filesClose")
            Accessible.onPressAction: clicked()
            onClicked: card.files.dismiss(card.incoming)
        }
    }
    VarNoText {
        Layout.fillWidth: true
        // The peer's names for the files, shown as they are and never read as markup.
        text: card.batch.namesLine
        color: card.mutedText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    ProgressBar {
        Layout.fillWidth: true
        visible: card.batch.moving
        indeterminate: card.batch.progress < 0
        value: Math.max(0, card.batch.progress)
    }
    VarNoButton {
        visible: card.batch.revealable
        objectName: "incoming-files-reveal"
        focusPolicy: card.buttonFocus
        look: card.look
        kind: VarNoButton.Outlined
        icon.source: ""
        text: "🗀 " + qsTrId("filesShowInFolder")
        Accessible.name: qsTrId("filesShowInFolder")
        onClicked: card.files.revealReceived()
    }
}
