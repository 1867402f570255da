// A tool's sign: its glyph, or its short mark in bold at 0.62 of the size, in white.
import QtQuick

Text {
    required property string icon
    required property string mark
    property real size: 23

    text: mark !== "" ? mark : icon
    color: "white"
    font.pixelSize: mark !== "" ? size * 0.62 : size
    font.bold: mark !== ""
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
