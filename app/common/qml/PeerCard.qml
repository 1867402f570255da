// The other side of a session: its photo badge and typed name with its device's name, the kind and system of
// its device, its app's version, and the own device's last picture when there is one.
import QtQuick
import QtQuick.Layouts
import VarNo

SectionCard {
    id: card
    required property ControlLook look
    required property string label
    required property string name
    property string deviceName: ""
    // The kind word as it came.
    property string kind: ""
    property string os: ""
    property string appVersion: ""
    // Addresses of a round photo and of the last picture; empty for none.
    property string photo: ""
    property string snapshot: ""

    objectName: "peer-card"
    Accessible.role: Accessible.Grouping
    Accessible.name: label

    VarNoLabel {
        Layout.fillWidth: true
        look: card.look
        textStyle: Metrics.BodySmall
        text: card.label
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        NameBadge {
            colors: card.colors
            name: card.name
            photo: card.photo
            diameter: 44
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            VarNoLabel {
                objectName: "peer-name"
                Layout.fillWidth: true
                look: card.look
                font.pixelSize: 17
                font.weight: Font.Bold
                text: card.name
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            VarNoLabel {
                objectName: "peer-device-name"
                Layout.fillWidth: true
                visible: card.deviceName.trim() !== ""
                look: card.look
                textStyle: Metrics.BodySmall
                text: card.deviceName
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: card.colors.line
    }
    VarNoLabel {
        objectName: "peer-device-line"
        Layout.fillWidth: true
        look: card.look
        textStyle: Metrics.BodySmall
        text: PageKit.filled(qsTrId("peerDeviceLine"), [PageKit.deviceKindText(card.kind), card.os])
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    VarNoLabel {
        objectName: "peer-app-line"
        Layout.fillWidth: true
        look: card.look
        textStyle: Metrics.BodySmall
        text: qsTrId("peerAppLine").arg(card.appVersion)
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    DeviceSnapshot {
        Layout.fillWidth: true
        visible: card.snapshot !== ""
        colors: card.colors
        picture: card.snapshot
    }
}
