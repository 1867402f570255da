// Cells in rows of `columns`, in order: every cell of a row as wide as the others and as tall as the row's
// tallest, `gap` apart. A short last row keeps its cells at their column's width.
import QtQuick
import QtQuick.Layouts

GridLayout {
    id: grid
    property real gap: 12

    columnSpacing: gap
    rowSpacing: gap

    function fitCells() {
        for (let i = 0; i < grid.children.length; ++i) {
            const cell = grid.children[i]
            cell.Layout.fillWidth = true
            cell.Layout.fillHeight = true
            cell.Layout.preferredWidth = 1
            cell.Layout.alignment = Qt.AlignTop
        }
    }
    onChildrenChanged: fitCells()
    Component.onCompleted: fitCells()
}
