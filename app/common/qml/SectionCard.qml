// A card on the surface colour with a border, holding its content in a column.
import QtQuick
import QtQuick.Layouts
import VarNo

Rectangle {
    id: card
    required property VarNoColors colors
    property real padding: 20
    property real spacing: 12
    default property alias content: column.data

    implicitHeight: column.implicitHeight + 2 * padding
    radius: 18
    color: colors.surface
    border.width: 1
    border.color: colors.line

    ColumnLayout {
        id: column
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: card.spacing
    }
}
