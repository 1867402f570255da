// The button at the end of a secret's field that shows or hides what was typed.
import QtQuick
import QtQuick.Controls
import VarNo

VarNoButton {
    id: button
    required property bool shown
    signal toggle()

    kind: VarNoButton.Quiet
    text: shown ? "⊘" : "◎"
    ToolTip.visible: hovered
    ToolTip.text: shown ? qsTrId("hideTyped") : qsTrId("showTyped")
    Accessible.name: ToolTip.text
    onClicked: button.toggle()
}
