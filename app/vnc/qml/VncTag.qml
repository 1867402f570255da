// The mark of a VNC remote beside its name: "VNC" on a dark label, compact in the tab strip and a larger pill in
// the switcher.
import QtQuick
import QtQuick.Controls
import VarNo

Rectangle {
    id: tag
    property bool large: false

    implicitWidth: label.implicitWidth + (large ? 16 : 10)
    implicitHeight: large ? 22 : 16
    radius: large ? height / 2 : 4
    color: "#2a2e37"
    // Outlined, so that the label keeps its edge on a dark strip too.
    border.color: "#5b6170"
    border.width: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Label {
        id: label
        anchors.centerIn: parent
        text: qsTrId("vncTag")
        color: "white"
        font.pixelSize: tag.large ? 12 : 10
        font.weight: Font.Bold
        Accessible.ignored: true
    }
}
