// A text in one of the app's text styles, in the look's text colour (small texts in its muted one). Plain: names,
// devices and versions from the other side pass through here, and markup in them must not lay out or fetch. A
// call site that shows markup of the app's own asks for it by naming the format, and says why.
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
    textFormat: Text.PlainText
}
