// A dialog in the style's own look. The software renderer cannot draw the style's shadow and would lose the card
// with it, so there the dialog has none; the scene's renderer is read through the background, as a popup itself
// does not have one.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M

Dialog {
    id: dialog
    M.Material.elevation: dialog.background.GraphicsInfo.api === GraphicsInfo.Software ? 0 : 24
}
