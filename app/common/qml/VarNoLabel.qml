// A text in one of the app's text styles, in the look's text colour (small texts in its muted one).
import QtQuick
import QtQuick.Controls
import VarNo

Label {
    required property ControlLook look
    property int textStyle: Metrics.BodyMedium

    font: Metrics.font(textStyle)
    lineHeight: Metrics.lineHeight(textStyle)
    color: textStyle === Metrics.BodySmall ? look.mutedText : look.text
    wrapMode: Text.Wrap
}
