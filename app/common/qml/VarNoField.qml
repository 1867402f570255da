// A one-line text field, named by its label for screen readers.
import QtQuick
import QtQuick.Controls
import VarNo

TextField {
    id: field
    required property ControlLook look
    required property string label

    font: Metrics.font(Metrics.BodyLarge)
    color: look.text
    placeholderTextColor: look.mutedText
    leftPadding: Metrics.fieldPaddingX
    rightPadding: Metrics.fieldPaddingX
    topPadding: Metrics.fieldPaddingY
    bottomPadding: Metrics.fieldPaddingY
    topInset: 0
    bottomInset: 0

    background: Rectangle {
        implicitHeight: Metrics.outlinedButtonHeight
        radius: Metrics.fieldRadius
        color: field.look.fieldFill
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? field.look.fieldFocusBorder : field.look.fieldBorder
    }

    Accessible.role: Accessible.EditableText
    Accessible.name: label
    // A hidden field's name would read empty: Qt marks the field's attached `passwordEdit` whenever accessibility
    // comes on or the echo mode changes, and an attached name reads empty while that mark is set. Screen readers
    // still meet a password field, told by its echo mode; its name is only the label.
    Accessible.onPasswordEditChanged: {
        if (Accessible.passwordEdit)
            Accessible.passwordEdit = false
    }
}
