// Two bars: the mark of a remote whose sharer pauses the video while it is in the background.
pragma ComponentBehavior: Bound
import QtQuick

Row {
    id: glyph
    required property color color

    spacing: 2
    Accessible.ignored: true
    Repeater {
        model: 2
        Rectangle {
            width: 3
            height: 10
            radius: 1
            color: glyph.color
        }
    }
}
