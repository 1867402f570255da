// A short message floating above the bottom of the window, read out when it appears.
import QtQuick
import QtQuick.Controls
import VarNo

Popup {
    id: bar
    required property VarNoColors colors
    property string text

    x: (parent ? parent.width - width : 0) / 2
    y: (parent ? parent.height : 0) - height - Metrics.snackBarMargin
    width: Math.min((parent ? parent.width : 0) - 2 * Metrics.snackBarMargin, 560)
    horizontalPadding: 16
    verticalPadding: 14
    modal: false
    focus: false
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        radius: Metrics.snackBarRadius
        color: bar.colors.ink
    }

    contentItem: Label {
        text: bar.text
        textFormat: Text.PlainText
        font: Metrics.font(Metrics.BodyMedium)
        color: bar.colors.page
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: bar.text
    }
}
