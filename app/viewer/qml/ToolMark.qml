// A tool's sign: its glyph, or its short mark at 0.62 of the size, in white. The mark is drawn as the special keys
// draw it, in the looped Thai and Lao faces at their regular weight: bold, the small ก closes up and reads as an n.
import QtQuick
import VarNo

Text {
    required property string icon
    required property string mark
    property real size: 23

    objectName: "tool-mark"
    text: mark !== "" ? mark : icon
    color: "white"
    font: mark !== "" ? Metrics.markFont(size * 0.62, false) : Qt.font({ pixelSize: size })
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
