// A small computer screen on its stand: the mark of a display, and the placeholder of a picture not taken.
import QtQuick

Item {
    id: glyph
    required property color color

    implicitWidth: 16
    implicitHeight: 14
    Accessible.ignored: true

    Rectangle {
        width: glyph.width
        height: glyph.height * 0.7
        radius: 2
        color: "transparent"
        border.width: Math.max(1.5, glyph.width / 12)
        border.color: glyph.color
    }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        width: glyph.width * 0.5
        height: Math.max(1.5, glyph.width / 12)
        color: glyph.color
    }
}
