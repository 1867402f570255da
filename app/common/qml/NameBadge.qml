// A round badge with the photo, or the first letter of the name when there is none.
import QtQuick
import QtQuick.Controls
import VarNo

Rectangle {
    id: badge
    required property VarNoColors colors
    required property string name
    property real diameter: 48
    property bool highlighted: false
    // A round picture's address; empty shows the letter.
    property string photo: ""

    width: diameter
    height: diameter
    radius: diameter / 2
    color: highlighted ? colors.accentSoft : colors.track
    Accessible.ignored: true

    Image {
        anchors.fill: parent
        visible: badge.photo !== ""
        source: badge.photo
        sourceSize.width: 128
        sourceSize.height: 128
        smooth: true
    }

    Label {
        visible: badge.photo === ""
        anchors.centerIn: parent
        text: PageKit.badgeLetter(badge.name)
        textFormat: Text.PlainText
        font.pixelSize: badge.diameter * 0.4
        font.weight: Font.Bold
        color: badge.highlighted ? badge.colors.accentText : badge.colors.inkSoft
    }
}
