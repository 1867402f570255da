// The home page's own devices, online ones first: wide, tiles in rows of one height; narrow, one card with the
// first three as rows. Each can be remoted from here while it is open and has its key.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: section
    // None: a page without own devices, which shows no section.
    required property DeviceCards cards
    required property RemoteAsker asker
    required property VarNoColors colors
    required property ControlLook look
    required property bool wide
    signal seeAll()

    visible: cards !== null && cards.count > 0
    spacing: 12

    component RemoteButton: VarNoButton {
        required property string deviceId
        required property bool askable
        required property string deviceName
        objectName: "my-device-remote-" + deviceId
        kind: VarNoButton.Outlined
        minimumHeight: 40
        Layout.minimumWidth: 64
        enabled: askable && !section.asker.busy
        text: askable ? qsTrId("homeDeviceRemote") : qsTrId("homeDeviceNotOpen")
        Accessible.name: text + " " + deviceName
        onClicked: section.asker.askOwn(deviceId, false)
    }

    RowLayout {
        Layout.fillWidth: true
        VarNoLabel {
            Layout.fillWidth: true
            look: section.look
            font.pixelSize: 17
            font.bold: true
            text: qsTrId("myDevicesTitle")
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        VarNoButton {
            objectName: "home-my-devices-all"
            look: section.look
            kind: VarNoButton.Quiet
            text: qsTrId("homeVncSeeAll")
            Accessible.name: qsTrId("homeMyDevicesSeeAllName")
            onClicked: section.seeAll()
        }
    }

    EqualHeightGrid {
        Layout.fillWidth: true
        visible: section.wide
        columns: section.cards ? section.cards.homeColumns(width) : 1

        Repeater {
            model: section.wide ? section.cards : null
            delegate: Rectangle {
                id: tile
                required property string deviceId
                required property string name
                required property bool online
                required property bool remotable
                required property bool askable
                required property bool password
                required property string homeStatus
                required property string snapshot
                objectName: "my-device-" + deviceId
                implicitHeight: tileColumn.implicitHeight + 28
                radius: 16
                color: online ? section.colors.surface : section.colors.page
                border.width: 1
                border.color: section.colors.line
                Accessible.role: Accessible.Grouping
                Accessible.name: name

                ColumnLayout {
                    id: tileColumn
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        OnlineDot { online: tile.online; colors: section.colors }
                        VarNoLabel {
                            Layout.fillWidth: true
                            look: section.look
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: tile.name
                        }
                    }
                    DeviceSnapshot {
                        objectName: "my-device-snapshot-" + tile.deviceId
                        Layout.fillWidth: true
                        visible: tile.snapshot !== ""
                        colors: section.colors
                        picture: tile.snapshot
                        pictureHeight: 84
                    }
                    VarNoLabel {
                        Layout.fillWidth: true
                        look: section.look
                        textStyle: Metrics.BodySmall
                        wrapMode: Text.Wrap
                        text: tile.homeStatus
                    }
                    Tag {
                        visible: tile.password
                        look: section.look
                        colors: section.colors
                        text: qsTrId("enterWithPassword")
                    }
                    VarNoLabel {
                        Layout.fillWidth: true
                        visible: !tile.password
                        look: section.look
                        textStyle: Metrics.BodySmall
                        wrapMode: Text.Wrap
                        text: tile.remotable ? qsTrId("homeDeviceApprove") : qsTrId("thisDevicePhone")
                    }
                    Item { Layout.fillHeight: true }
                    RemoteButton {
                        Layout.fillWidth: true
                        visible: tile.remotable
                        look: section.look
                        deviceId: tile.deviceId
                        deviceName: tile.name
                        askable: tile.askable
                    }
                }
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        visible: !section.wide
        implicitHeight: rows.implicitHeight
        radius: 18
        color: section.colors.surface
        border.width: 1
        border.color: section.colors.line

        ColumnLayout {
            id: rows
            width: parent.width
            spacing: 0
            Repeater {
                model: section.wide ? null : section.cards
                delegate: ColumnLayout {
                    id: row
                    required property int index
                    required property string deviceId
                    required property string name
                    required property bool online
                    required property bool remotable
                    required property bool askable
                    required property bool password
                    required property string homeStatus
                    Layout.fillWidth: true
                    visible: index < 3
                    spacing: 0
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.leftMargin: 14
                        Layout.rightMargin: 14
                        implicitHeight: 1
                        visible: row.index > 0
                        color: section.colors.line
                    }
                    RowLayout {
                        objectName: "my-device-" + row.deviceId
                        Layout.fillWidth: true
                        Layout.margins: 14
                        spacing: 12
                        Accessible.role: Accessible.Grouping
                        Accessible.name: row.name
                        OnlineDot { online: row.online; colors: section.colors }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            VarNoLabel {
                                Layout.fillWidth: true
                                look: section.look
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                                text: row.name
                            }
                            Flow {
                                Layout.fillWidth: true
                                spacing: 6
                                VarNoLabel {
                                    id: statusLine
                                    // As wide as the text on one line, measured apart: a wrapped label's own
                                    // implicit width follows the width it is given.
                                    width: Math.min(Math.ceil(oneLine.advanceWidth), parent.width)
                                    look: section.look
                                    textStyle: Metrics.BodySmall
                                    wrapMode: Text.Wrap
                                    text: row.homeStatus + (row.password ? ""
                                          : " · " + (row.remotable ? qsTrId("homeDeviceApprove")
                                                                   : qsTrId("thisDevicePhone")))
                                    TextMetrics {
                                        id: oneLine
                                        font: statusLine.font
                                        text: statusLine.text
                                    }
                                }
                                Tag {
                                    visible: row.password
                                    look: section.look
                                    colors: section.colors
                                    text: qsTrId("enterWithPassword")
                                }
                            }
                        }
                        RemoteButton {
                            visible: row.remotable
                            look: section.look
                            deviceId: row.deviceId
                            deviceName: row.name
                            askable: row.askable
                        }
                    }
                }
            }
        }
    }
}
