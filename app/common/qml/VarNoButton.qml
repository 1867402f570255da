// A button of one of the app's kinds: filled for the main action, outlined, quiet (text only) or stop.
import QtQuick
import QtQuick.Controls
import VarNo

Button {
    id: button

    enum Kind { Filled, Outlined, Quiet, Stop }

    required property ControlLook look
    property int kind: VarNoButton.Filled
    // The button's height with its label on one line; a label wrapped onto more lines makes it taller.
    property real minimumHeight: kind === VarNoButton.Filled ? Metrics.filledButtonHeight
                               : kind === VarNoButton.Quiet ? Metrics.quietButtonSize : Metrics.outlinedButtonHeight

    readonly property bool solid: kind === VarNoButton.Filled || kind === VarNoButton.Stop
    readonly property color textColor: {
        if (kind === VarNoButton.Filled) return enabled ? look.fillText : look.fillTextDisabled
        if (kind === VarNoButton.Stop) return look.stopText
        if (kind === VarNoButton.Quiet) return look.quietText
        return look.outlineText
    }

    implicitHeight: Math.max(minimumHeight, implicitContentHeight + topPadding + bottomPadding)
    implicitWidth: Math.max(kind === VarNoButton.Quiet ? Metrics.quietButtonSize : 0,
                            implicitContentWidth + leftPadding + rightPadding)
    topInset: 0
    bottomInset: 0
    horizontalPadding: kind === VarNoButton.Quiet ? 12 : 20
    verticalPadding: 8
    opacity: enabled || kind === VarNoButton.Filled ? 1 : 0.5
    font: Metrics.font(kind === VarNoButton.Filled ? Metrics.FilledButton
                     : kind === VarNoButton.Quiet ? Metrics.QuietButton : Metrics.OutlinedButton)

    // The label wraps onto more lines where the button is too narrow for it, rather than being cut.
    contentItem: Text {
        objectName: "button-label"
        text: button.text
        font: button.font
        color: button.textColor
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
    }

    background: Rectangle {
        radius: button.kind === VarNoButton.Filled ? Metrics.filledButtonRadius : Metrics.outlinedButtonRadius
        color: button.kind === VarNoButton.Filled ? (button.enabled ? button.look.fill : button.look.fillDisabled)
             : button.kind === VarNoButton.Stop ? button.look.stopFill
             : button.kind === VarNoButton.Outlined ? button.look.outlineFill : "transparent"
        border.width: button.kind === VarNoButton.Outlined ? 1 : 0
        border.color: button.look.outline

        // Pressed and hovered: a wash of the text colour over the button.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: button.textColor
            opacity: button.pressed ? 0.16 : button.hovered ? 0.08 : 0
        }

        // The keyboard focus: a ring clear of the button's edge, so that it shows on any fill and in either look.
        Rectangle {
            objectName: "button-focus-ring"
            visible: button.visualFocus
            anchors.fill: parent
            anchors.margins: -4
            radius: parent.radius + 4
            color: "transparent"
            border.width: 2
            border.color: button.look.focusRing
        }
    }

    Accessible.role: Accessible.Button
    Accessible.name: text

    // A screen reader's press, called by name when the press action is done: a click, only while the button is
    // on. Made as this function rather than a handler of the press action, which would list "Press" a second time
    // beside the one a button's role already lists.
    function accessiblePressAction() {
        if (button.enabled)
            button.clicked()
    }
}
