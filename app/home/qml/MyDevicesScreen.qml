// Every device of the account, asked straight from here through the home page's asker; while an ask runs the
// list shows no ask buttons.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

PageFrame {
    id: page
    required property DeviceCards cards
    required property RemoteAsker asker
    signal said(string text)

    objectName: "my-devices"
    title: qsTrId("myDevicesTitle")
    subtitle: qsTrId("homeMyDevicesSubtitle")
    backButton: StackView.view !== null && StackView.view.depth > 1
    widest: 960
    card: false

    MyDevicesList {
        Layout.fillWidth: true
        colors: page.colors
        look: page.look
        cards: page.cards
        canAsk: !page.asker.busy
        onAskOwn: (deviceId, askApproval) => page.asker.askOwn(deviceId, askApproval)
        onSaid: text => page.said(text)
    }
}
