// The home page's VNC devices: the add card while none is saved, the starred ones when some are, else a hint
// to star some from the full list.
import QtQuick
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: section
    required property VncScreens vnc
    required property VarNoColors colors
    required property ControlLook look
    signal seeAll()
    signal add()
    signal open(string deviceId)

    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        VarNoLabel {
            Layout.fillWidth: true
            look: section.look
            font.pixelSize: 17
            font.bold: true
            text: qsTrId("homeVncTitle")
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        VarNoButton {
            objectName: "home-vnc-all"
            look: section.look
            kind: VarNoButton.Quiet
            text: qsTrId("homeVncSeeAll")
            Accessible.name: qsTrId("homeVncSeeAllName")
            onClicked: section.seeAll()
        }
    }
    VncDeviceGrid {
        Layout.fillWidth: true
        visible: !section.vnc.starred.anySaved || section.vnc.starred.count > 0
        colors: section.colors
        look: section.look
        devices: section.vnc.starred
        withAdd: !section.vnc.starred.anySaved
        addKey: "home-vnc-add"
        onAdd: section.add()
        onOpen: deviceId => section.open(deviceId)
    }
    VarNoLabel {
        Layout.fillWidth: true
        visible: section.vnc.starred.anySaved && section.vnc.starred.count === 0
        look: section.look
        textStyle: Metrics.BodySmall
        text: qsTrId("homeVncNone")
    }
}
