// A round badge with the first letter of a name.
import QtQuick
import QtQuick.Controls
import VarNo

Rectangle {
    id: badge
    required property VarNoColors colors
    required property string name
    property real diameter: 48
    property bool highlighted: false

    width: diameter
    height: diameter
    radius: diameter / 2
    color: highlighted ? colors.accentSoft : colors.track
    Accessible.ignored: true

    Label {
        anchors.centerIn: parent
        text: PageKit.badgeLetter(badge.name)
        font.pixelSize: badge.diameter * 0.4
        font.weight: Font.Bold
        color: badge.highlighted ? badge.colors.accentText : badge.colors.inkSoft
    }
}
