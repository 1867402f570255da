// A tool's corner sign: a number on the accent colour, or an orange dot while the tool wants attention.
import QtQuick
import VarNo

Rectangle {
    required property VarNoColors colors
    required property int count
    required property bool flagged

    visible: count >= 0 || flagged
    width: count >= 0 ? Math.max(18, number.implicitWidth + 8) : 9
    height: count >= 0 ? 18 : 9
    radius: height / 2
    color: count >= 0 ? colors.accent : "#f59e0b"
    border.width: count >= 0 ? 1 : 0
    border.color: "white"
    Accessible.ignored: true

    Text {
        id: number
        anchors.centerIn: parent
        visible: parent.count >= 0
        text: parent.count
        color: "white"
        font.pixelSize: 11
        font.bold: true
    }
}
