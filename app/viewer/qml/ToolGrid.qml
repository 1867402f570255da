// Tools as tiles in rows of three, each tile a sign over its caption (or label); a long mark is written out in a
// thin outline.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import VarNo

Flow {
    id: grid
    required property VarNoColors colors
    required property ViewerToolList tools
    // Only the tools that are not on the bar, for the More panel.
    property bool offBarOnly: false

    // `byKeys`: the tile had the keyboard focus when it was chosen.
    signal chosen(string key, bool byKeys)

    spacing: 10

    Repeater {
        model: grid.tools
        delegate: AbstractButton {
            id: tile
            required property string key
            required property string label
            required property string glyph
            required property string mark
            required property string caption
            required property bool flagged
            required property bool onBar
            required property int count

            visible: !(grid.offBarOnly && onBar)
            // A click leaves the keyboard with the remote screen; Tab reaches the tile once the window has it.
            focusPolicy: Qt.TabFocus
            width: (grid.width - 20) / 3
            height: visible ? 76 : 0
            objectName: key
            Accessible.role: Accessible.Button
            Accessible.name: caption !== "" ? label + ", " + caption : label
            Accessible.onPressAction: clicked()
            onClicked: grid.chosen(key, tile.activeFocus)

            background: Rectangle {
                radius: 14
                color: tile.down ? "#3a3f4b" : "#2a2e37"
                border.width: tile.visualFocus ? 2 : 0
                border.color: "white"
            }
            contentItem: Column {
                spacing: 6
                topPadding: (tile.height - implicitHeight) / 2

                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: tile.mark.length >= 5 ? Math.min(tile.mark.length * 8 + 12, tile.width - 12) : 26
                    height: 26

                    ToolMark {
                        anchors.centerIn: parent
                        visible: tile.mark.length < 5
                        icon: tile.glyph
                        mark: tile.mark
                        size: 22
                    }
                    Rectangle {
                        objectName: "tool-outlined-mark"
                        visible: tile.mark.length >= 5
                        anchors.centerIn: parent
                        width: parent.width
                        height: 22
                        radius: 6
                        color: "transparent"
                        border.color: "#9aa0aa"

                        Text {
                            anchors.centerIn: parent
                            width: parent.width - 8
                            text: tile.mark
                            color: "white"
                            font.pixelSize: 12
                            font.bold: true
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 8
                            horizontalAlignment: Text.AlignHCenter
                            textFormat: Text.PlainText
                        }
                    }
                    ToolBadge {
                        x: parent.width - width / 2
                        y: -height / 2
                        colors: grid.colors
                        count: tile.count
                        flagged: false
                    }
                }
                Text {
                    width: tile.width - 12
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: tile.caption !== "" ? tile.caption : tile.label
                    color: "white"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 9
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                }
            }
            ToolBadge {
                x: tile.width - 16
                y: 7
                colors: grid.colors
                count: -1
                flagged: tile.flagged
            }
        }
    }
}
