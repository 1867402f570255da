// The account's other devices in a short row, at the default window size and on a small screen: with one or two
// of them, the home page's tiles and the account page's cards keep the width of their grid's columns rather than
// sharing the row.
import QtQuick
import QtQuick.Controls
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 1120
    height: 720

    Component {
        id: homeStack
        StackView {
            anchors.fill: parent
            initialItem: HomePage {
                home: TestHome.home
                asker: TestHome.asker
                language: TestHome.language
                appearance: TestHome.appearance
                texts: TestHome.texts
                theme: TestTheme
                version: "1.4.0"
                vnc: TestVnc.saved("Design Mac", "192.168.1.20")
                updates: TestUpdates.offering("1.4.0")
                accountScreens: TestHome.accountScreens
                myDevices: TestHome.myDevices
                unattended: TestHome.unattended
                unattendedClipboard: TestHome.clipboard
            }
        }
    }

    readonly property string phone: "my-device-phone-00000000000000000000000000"
    readonly property string laptop: "my-device-laptop-0000000000000000000000000"

    TestCase {
        name: "HomeDevices"
        when: windowShown

        function init() {
            failOnWarning(/Binding loop/)
            TestHome.signIn()
            tryCompare(TestHome.accountScreens.session, "signedIn", true, 60000)
        }

        function cleanup() {
            stage.width = 1120
            stage.height = 720
            if (TestHome.myDevices.count > 1) {
                TestHome.myDevices.signOut("laptop-0000000000000000000000000")
                tryCompare(TestHome.myDevices, "count", 1, 60000)
            }
            TestHome.signOut()
            tryCompare(TestHome.accountScreens.session, "signedIn", false, 60000)
        }

        function test_aShortRowKeepsTheColumnWidth_data() {
            const rows = []
            for (const size of [[1120, 720], [1024, 640]])
                for (const devices of [1, 2])
                    rows.push({ tag: devices + " at " + size[0] + "×" + size[1], width: size[0], height: size[1],
                                devices: devices })
            return rows
        }

        // Each of the given cells is as wide as a column of its grid with `columns` columns, in its place.
        function keepsColumns(keys, under, columnsOf) {
            for (let i = 0; i < keys.length; ++i) {
                const cell = TestItems.byKey(under, keys[i])
                verify(cell !== null && cell.visible, keys[i])
                const grid = cell.parent
                const columns = columnsOf(grid.width)
                const column = (grid.width - (columns - 1) * 12) / columns
                fuzzyCompare(cell.width, column, 0.5, keys[i] + " in a grid " + grid.width + " wide")
                fuzzyCompare(cell.mapToItem(grid, 0, 0).x, i * (column + 12), 0.5, keys[i] + "'s place")
            }
        }

        function test_aShortRowKeepsTheColumnWidth(data) {
            if (data.devices > 1) {
                TestHome.signInLaptop()
                tryCompare(TestHome.myDevices, "count", 2, 60000)
            }
            stage.width = data.width
            stage.height = data.height
            const stack = createTemporaryObject(homeStack, stage)
            const keys = data.devices > 1 ? [stage.phone, stage.laptop] : [stage.phone]
            tryVerify(() => keys.every(key => TestItems.byKey(stack, key) !== null), 60000)
            waitForRendering(stack)
            keepsColumns(keys, stack, width => TestHome.myDevices.homeColumns(width))

            const home = stack.currentItem
            home.openAccount()
            tryVerify(() => stack.currentItem && stack.currentItem.objectName === "account")
            const account = stack.currentItem
            account.pick("devices")
            tryVerify(() => keys.every(key => TestItems.byKey(account, key) !== null), 60000)
            tryCompare(stack, "busy", false)
            waitForRendering(account)
            keepsColumns(keys, account, width => TestHome.myDevices.columns(width))
        }
    }
}
