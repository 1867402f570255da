// A globe: the mark of the language pill, a round outline with one meridian and the equator.
import QtQuick

Item {
    id: glyph
    required property color color
    readonly property real stroke: Math.max(1.5, width / 11)

    implicitWidth: 18
    implicitHeight: 18
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: glyph.stroke
        border.color: glyph.color
    }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: glyph.width * 0.44
        height: glyph.height
        radius: width / 2
        color: "transparent"
        border.width: glyph.stroke
        border.color: glyph.color
    }
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: glyph.width
        height: glyph.stroke
        color: glyph.color
    }
}
