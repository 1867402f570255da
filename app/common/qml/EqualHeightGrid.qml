// Cells in rows of `columns`, in order: every cell of a row as wide as the others and as tall as the row's
// tallest, `gap` apart. A short last row is filled with empty cells, so that its cells keep their column's width.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts

// The grid stands in an item of its own rather than in the page's layouts: a layout inside another one is laid
// out again only when its size changes, so the empty cells that a change of columns brings would not be placed.
Item {
    id: frame
    property alias columns: grid.columns
    property real gap: 12
    default property alias cells: grid.data

    implicitWidth: grid.implicitWidth
    implicitHeight: grid.implicitHeight

    GridLayout {
        id: grid
        // The cells shown, the empty ones aside.
        property int cellCount: 0

        width: frame.width
        columnSpacing: frame.gap
        rowSpacing: frame.gap

        function isCell(item) { return item.emptyCell !== true && !(item instanceof Repeater) }

        function fitCells() {
            for (let i = 0; i < grid.children.length; ++i) {
                const cell = grid.children[i]
                if (!isCell(cell))
                    continue
                cell.Layout.fillWidth = true
                cell.Layout.fillHeight = true
                cell.Layout.preferredWidth = 1
                cell.Layout.alignment = Qt.AlignTop
            }
        }
        // Counted as they come and go rather than bound: the empty cells that the count makes come and go too.
        function countCells() {
            let count = 0
            for (let i = 0; i < grid.visibleChildren.length; ++i)
                if (isCell(grid.visibleChildren[i]))
                    ++count
            if (count !== grid.cellCount)
                grid.cellCount = count
        }
        onChildrenChanged: fitCells()
        onVisibleChildrenChanged: countCells()
        Component.onCompleted: {
            fitCells()
            countCells()
            emptyCells.parent = grid
        }

        // A column without a cell takes no room, so the cells of a short row would share the whole width. The
        // layout places its children in their order and these must come last: they join once the grid's own cells
        // are in, and each one made later stands after the ones before it, still after every cell. They are never
        // destroyed, only hidden, which takes them out of the layout: an item destroyed while a layout around it
        // is still being laid out would be read after it is gone.
        property int emptyCellsNeeded: columns > 0 ? (columns - cellCount % columns) % columns : 0
        property int emptyCellsMade: 0
        onEmptyCellsNeededChanged: emptyCellsMade = Math.max(emptyCellsMade, emptyCellsNeeded)
        property Repeater emptyCells: Repeater {
            model: grid.emptyCellsMade
            Item {
                required property int index
                readonly property bool emptyCell: true
                visible: index < grid.emptyCellsNeeded
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
        }
    }
}
