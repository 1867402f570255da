// The input of a six-digit code: six boxes in two groups of three over an invisible field that takes the input.
pragma ComponentBehavior: Bound
import QtQuick
import VarNo

Item {
    id: boxes
    required property VarNoColors colors
    property alias text: field.text
    property alias autofocus: field.focus
    property string label: ""
    signal changed(string text)
    signal submitted(string text)

    implicitHeight: 52
    height: 52

    readonly property int current: CodeRules.currentBox(field.text.length, field.activeFocus)
    readonly property real boxWidth: (width - 4 * 6 - 14) / 6

    // Puts the typing cursor in the boxes, wherever the focus was.
    function takeFocus() {
        field.forceActiveFocus()
    }

    Row {
        id: row
        objectName: "code-boxes-row"
        anchors.fill: parent
        opacity: boxes.enabled ? 1 : 0.5
        Repeater {
            model: 6
            Item {
                id: slot
                required property int index
                width: boxes.boxWidth + (index === 5 ? 0 : index === 2 ? 14 : 6)
                height: 52
                Rectangle {
                    objectName: "code-box-" + slot.index
                    readonly property bool filled: slot.index < field.text.length
                    readonly property bool isCurrent: slot.index === boxes.current
                    width: boxes.boxWidth
                    height: 52
                    radius: 12
                    color: filled ? boxes.colors.accentSurface : boxes.colors.surface
                    border.width: isCurrent ? 2 : 1
                    border.color: isCurrent ? boxes.colors.accent : filled ? boxes.colors.accentLine
                                                                          : boxes.colors.lineStrong
                    Behavior on color { ColorAnimation { duration: 120 } }
                    Behavior on border.color { ColorAnimation { duration: 120 } }
                    Text {
                        anchors.centerIn: parent
                        visible: parent.filled
                        text: parent.filled ? field.text.charAt(slot.index) : ""
                        textFormat: Text.PlainText
                        font.pixelSize: 22
                        font.weight: Font.DemiBold
                        color: boxes.colors.ink
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        visible: parent.isCurrent
                        width: 2
                        height: 22
                        color: boxes.colors.accent
                    }
                }
            }
        }
    }

    TextInput {
        id: field
        objectName: "code-boxes-field"
        anchors.fill: parent
        color: "transparent"
        selectionColor: "transparent"
        selectedTextColor: "transparent"
        cursorVisible: false
        cursorDelegate: Item {}
        font.pixelSize: 1
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        Accessible.name: boxes.label
        Accessible.role: Accessible.EditableText
        onTextEdited: {
            const digits = CodeRules.digits(text)
            if (digits !== text) text = digits
            boxes.changed(text)
        }
        onAccepted: boxes.submitted(text)
    }
}
