// A switch in the look of the Material style, which the program uses, whatever style a test scene runs with. Its
// knob casts the style's shadow only where the scene is drawn through a graphics API: the software renderer cannot
// draw the shadow and would lose the whole knob with it, so there the knob has a thin ring instead, which keeps a
// light knob apart from a light card.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl

Switch {
    id: control
    readonly property bool shadowless: control.GraphicsInfo.api === GraphicsInfo.Software

    indicator: SwitchIndicator {
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        control: control
        Material.elevation: control.shadowless ? 0 : 1
        handle.border.width: control.shadowless ? 1 : 0
        handle.border.color: control.Material.dividerColor

        Ripple {
            x: parent.handle.x + parent.handle.width / 2 - width / 2
            y: parent.handle.y + parent.handle.height / 2 - height / 2
            width: 28
            height: 28
            pressed: control.pressed
            active: enabled && (control.down || control.visualFocus || control.hovered)
            color: control.checked ? control.Material.highlightedRippleColor : control.Material.rippleColor
        }
    }
}
