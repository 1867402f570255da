// The status dot of an open remote: its own colour while it is in front, amber while its picture is paused.
import QtQuick
import VarNo

Rectangle {
    required property bool live
    required property color liveColor
    required property VarNoColors colors

    width: 8
    height: 8
    radius: 4
    color: live ? liveColor : colors.warning
    Accessible.ignored: true
}
