// The VNC devices saved on this computer: the add card and a card per device with its star, then why only local
// addresses work. A card opens the device's connect page; whatever changed there shows on return.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

PageFrame {
    id: page
    required property VncScreens vnc
    signal addDevice()
    signal openDevice(string deviceId)

    objectName: "vnc-list"
    title: qsTrId("vncListTitle")
    backButton: true
    widest: 960
    card: false
    StackView.onActivated: vnc.reload()

    VncDeviceGrid {
        Layout.fillWidth: true
        across: page.width - 2 * page.margin
        colors: page.colors
        look: page.look
        devices: page.vnc.devices
        showStar: true
        onAdd: page.addDevice()
        onOpen: deviceId => page.openDevice(deviceId)
        onStar: deviceId => page.vnc.devices.star(deviceId)
    }
    VarNoLabel {
        objectName: "vnc-list-help"
        Layout.fillWidth: true
        look: page.look
        textStyle: Metrics.BodySmall
        text: qsTrId("vncListHelp")
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Label {
            Layout.alignment: Qt.AlignTop
            text: "ⓘ"
            font.pixelSize: 16
            color: page.look.mutedText
            Accessible.ignored: true
        }
        VarNoLabel {
            Layout.fillWidth: true
            look: page.look
            textStyle: Metrics.BodySmall
            text: qsTrId("vncListLocalOnly")
        }
    }
}
