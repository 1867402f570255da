// A tooltip in the style's look whose text is always plain: it may show a name from the other side, whose markup
// must not lay out or fetch.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M

ToolTip {
    id: tip
    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.M.Material.foreground
    }
}
