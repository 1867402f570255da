pragma ComponentBehavior: Bound
// Saved VNC devices as cards of one height, 12 apart, one column for every 220 of width (1 to 5), the add card
// first when there is one.
import QtQuick
import VarNo

Item {
    id: grid
    required property VarNoColors colors
    required property ControlLook look
    required property VncDeviceList devices
    property bool withAdd: true
    property string addKey: "vnc-add"
    property bool showStar: false
    signal add()
    signal open(string deviceId)
    signal star(string deviceId)

    // The width the cards are laid out in. A page's column sets the grid's width only while it arranges, and
    // misses the height that follows from it then; a page gives its content width here instead.
    property real across: width
    readonly property int columns: Math.max(1, Math.min(5, Math.floor(across / 220)))
    readonly property real cell: (across - (columns - 1) * cells.spacing) / columns
    // Every card is as high as the highest, so that the rows line up.
    readonly property real tallest: {
        let most = 0
        for (let i = 0; i < cells.children.length; ++i) {
            const card = cells.children[i]
            if (card.visible) most = Math.max(most, card.implicitHeight)
        }
        return most
    }

    readonly property int cardCount: devices.count + (withAdd ? 1 : 0)
    readonly property int rows: Math.ceil(cardCount / columns)
    implicitHeight: rows > 0 ? rows * tallest + (rows - 1) * cells.spacing : 0

    Grid {
        id: cells
        width: grid.across
        columns: grid.columns
        spacing: 12

        VncAddCard {
            objectName: grid.addKey
            visible: grid.withAdd
            width: grid.cell
            height: grid.tallest
            colors: grid.colors
            look: grid.look
            onAdd: grid.add()
        }
        Repeater {
            model: grid.devices
            // The device's id, name, summary, last use and star come from the list's roles.
            VncDeviceCard {
                id: deviceCard
                width: grid.cell
                height: grid.tallest
                colors: grid.colors
                look: grid.look
                showStar: grid.showStar
                onOpen: grid.open(deviceCard.deviceId)
                onStar: grid.star(deviceCard.deviceId)
            }
        }
    }
}
