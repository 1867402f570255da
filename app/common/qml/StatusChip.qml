// A rounded pill with a dot and a one-line status text; its digits keep their width so a running time stays still.
import QtQuick
import QtQuick.Controls
import VarNo

Rectangle {
    id: chip
    required property string text
    required property color foreground
    required property color background

    implicitWidth: label.implicitWidth + 39
    implicitHeight: 30
    radius: height / 2
    color: background
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: 12
        width: Math.min(implicitWidth, chip.width - 24)
        spacing: 8
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: chip.foreground
        }
        Label {
            id: label
            objectName: "status-chip-text"
            width: Math.min(implicitWidth, chip.width - 39)
            text: chip.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: chip.foreground
            Accessible.ignored: true
        }
    }
}
