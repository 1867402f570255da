// A text in a font and colour of the caller's own, where none of the app's text styles fits. Plain, as the app's
// label is: names, devices, file names and versions from outside pass through here, and markup in them must
// neither lay out nor fetch. A call site that shows markup of the app's own asks for it by naming the format, and
// says why.
import QtQuick
import QtQuick.Controls

Label {
    textFormat: Text.PlainText
}
