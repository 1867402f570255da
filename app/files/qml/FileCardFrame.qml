// A file card's frame: the card colour, a border (thicker in the accent colour when highlighted), and its
// content in a column. The dark form, over the remote picture, has fixed colours of its own.
import QtQuick
import QtQuick.Layouts
import VarNo

Rectangle {
    id: frame
    required property VarNoColors colors
    required property bool dark
    property bool highlighted: false
    // How the card's buttons take the keyboard focus: over a remote that has the keys, a click must leave them there.
    property int buttonFocus: Qt.StrongFocus
    default property alias content: column.data

    readonly property color mainText: dark ? "white" : colors.ink
    readonly property color mutedText: dark ? "#c4c8cf" : colors.inkMuted

    implicitHeight: column.implicitHeight + 28
    radius: 14
    color: dark ? "#e6121418" : colors.surface
    border.width: highlighted ? 2 : 1
    border.color: highlighted ? colors.accent : (dark ? "#3a3f4b" : colors.line)

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: frame.width - 28
        spacing: 10
    }
}
