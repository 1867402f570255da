// Small buttons in rows of equal cells 8 apart: as many columns of at least 130 as fit, up to the given most.
// Each button takes `cellWidth`; a short last row keeps the cells' width.
import QtQuick
import VarNo

Grid {
    id: grid
    property int maxColumns: 2
    readonly property real cellWidth: (width - (columns - 1) * spacing) / columns

    columns: PageKit.gridColumns(width, maxColumns, visibleChildren.length)
    spacing: 8
}
