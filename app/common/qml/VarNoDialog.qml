// A dialog in the style's own look. The software renderer cannot draw the style's shadow and would lose the card
// with it, so there the dialog has none; the scene's renderer is read through the background, as a popup itself
// does not have one. Its title is plain text, as it may hold a device's name.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M

Dialog {
    id: dialog
    M.Material.elevation: dialog.background.GraphicsInfo.api === GraphicsInfo.Software ? 0 : 24

    header: Label {
        text: dialog.title
        textFormat: Text.PlainText
        visible: dialog.title !== ""
        elide: Label.ElideRight
        padding: 24
        bottomPadding: 0
        font.bold: true
        font.pixelSize: 16
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
