// Label and value rows in a dark block: the label at the left in a third of the width, the value at the right.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import VarNo

Rectangle {
    id: block
    // Labels and values, one after the other.
    required property list<string> rows

    implicitHeight: column.implicitHeight + 8
    radius: 12
    color: "#1b1e24"

    Column {
        id: column
        x: 12
        y: 4
        width: block.width - 24

        Repeater {
            model: block.rows.length / 2
            delegate: RowLayout {
                id: row
                required property int index
                width: column.width
                spacing: 12

                VarNoText {
                    Layout.preferredWidth: (row.width - 12) / 3
                    Layout.alignment: Qt.AlignTop
                    topPadding: 4
                    bottomPadding: 4
                    text: block.rows[2 * row.index]
                    color: "#9aa0aa"
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
                VarNoText {
                    Layout.fillWidth: true
                    Layout.maximumWidth: 2 * (row.width - 12) / 3
                    Layout.alignment: Qt.AlignTop
                    topPadding: 4
                    bottomPadding: 4
                    text: block.rows[2 * row.index + 1]
                    color: "#e8eaed"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignRight
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: block.rows[2 * row.index] + ": " + text
                }
            }
        }
    }
}
