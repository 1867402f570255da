// A tool's sign: its glyph, or its short mark in bold at 0.62 of the size, in white.
import QtQuick
import VarNo

Text {
    required property string icon
    required property string mark
    property real size: 23

    text: mark !== "" ? mark : icon
    color: "white"
    font: mark !== "" ? Metrics.markFont(size * 0.62, true) : Qt.font({ pixelSize: size })
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
