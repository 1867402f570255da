// The account's devices as cards: this computer first, then the others with online ones first, each with its
// status, its last picture and what can be done with it (ask to join, enter with the password, rename, sign out).
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: list
    required property VarNoColors colors
    required property ControlLook look
    required property DeviceCards cards
    // Whether asks can start now (not while the asker is busy): without it no ask buttons show.
    property bool canAsk: true
    signal askOwn(string deviceId, bool askApproval)
    signal said(string text)

    spacing: 0
    Component.onCompleted: cards.load()

    Connections {
        target: list.cards
        function onFailed(text) { list.said(text) }
    }

    component CardButton: VarNoButton {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        minimumHeight: 44
        kind: primary ? VarNoButton.Filled : VarNoButton.Outlined
        horizontalPadding: 12
        property bool primary: false
        Accessible.name: text
    }

    // A computer or a phone, drawn as outlines so that no font needs the glyphs.
    component IconTile: Rectangle {
        id: tile
        required property VarNoColors colors
        property bool phone: false
        property bool muted: false
        property bool highlighted: false
        readonly property color ink: muted ? colors.inkFaint : highlighted ? colors.accent : colors.inkSoft
        implicitWidth: 44
        implicitHeight: 44
        radius: 12
        color: highlighted ? colors.accentSoft : colors.page
        Accessible.ignored: true
        Rectangle {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: tile.phone ? 0 : -2
            width: tile.phone ? 13 : 22
            height: tile.phone ? 22 : 15
            radius: tile.phone ? 3 : 2
            color: "transparent"
            border.width: 2
            border.color: tile.ink
        }
        Rectangle {
            visible: !tile.phone
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height / 2 + 7
            width: 12
            height: 2
            color: tile.ink
        }
    }

    // Nothing listed yet: nothing, or the failure of the load and a way to try again.
    WarningCard {
        Layout.fillWidth: true
        visible: !list.cards.loaded && list.cards.loadError !== ""
        colors: list.colors
        text: list.cards.loadError
    }
    VarNoButton {
        objectName: "my-devices-try-again"
        visible: !list.cards.loaded && list.cards.loadError !== ""
        look: list.look
        kind: VarNoButton.Quiet
        text: qsTrId("tryAgain")
        Accessible.name: text
        onClicked: list.cards.load()
    }

    // This computer.
    Rectangle {
        objectName: "my-device-" + list.cards.thisDeviceId
        Layout.fillWidth: true
        Layout.bottomMargin: list.cards.count > 0 ? 12 : 0
        visible: list.cards.loaded && list.cards.hasThisDevice
        implicitHeight: thisRow.implicitHeight + 32
        radius: 18
        color: "transparent"
        border.width: 1.2
        border.color: list.colors.accentLine
        Accessible.role: Accessible.Grouping
        Accessible.name: thisName.text

        RowLayout {
            id: thisRow
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            IconTile {
                colors: list.colors
                phone: list.cards.thisDeviceIsPhone
                highlighted: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                VarNoText {
                    id: thisName
                    Layout.fillWidth: true
                    text: qsTrId("thisDeviceName").arg(list.cards.thisDeviceName)
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: list.colors.ink
                }
                VarNoLabel {
                    Layout.fillWidth: true
                    look: list.look
                    textStyle: Metrics.BodySmall
                    text: list.cards.thisDeviceRemotable ? qsTrId("thisDeviceCanAsk") : qsTrId("thisDevicePhone")
                }
            }
            VarNoButton {
                objectName: "my-device-rename-this"
                look: list.look
                kind: VarNoButton.Quiet
                text: "✎"
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("renameDevice")
                Accessible.name: qsTrId("renameDevice")
                onClicked: renameDialog.ask(list.cards.thisDeviceId, list.cards.thisDeviceName)
            }
        }
    }

    // The others, in rows of equal height.
    EqualHeightGrid {
        id: grid
        Layout.fillWidth: true
        columns: list.cards.columns(width)
        Repeater {
            model: list.cards
            Rectangle {
                id: card
                required property string deviceId
                required property string name
                required property bool phone
                required property bool remotable
                required property bool online
                required property string status
                required property bool password
                required property bool askable
                required property string snapshot
                readonly property bool asks: list.canAsk && askable

                objectName: "my-device-" + deviceId
                implicitHeight: cardColumn.implicitHeight + 32
                radius: 18
                color: remotable ? list.colors.surface : list.colors.page
                border.width: 1
                border.color: list.colors.line
                Accessible.role: Accessible.Grouping
                Accessible.name: name

                ColumnLayout {
                    id: cardColumn
                    x: 16
                    y: 16
                    width: card.width - 32
                    height: card.height - 32
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        IconTile {
                            Layout.alignment: Qt.AlignTop
                            colors: list.colors
                            phone: card.phone
                            muted: !card.remotable
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            VarNoText {
                                Layout.fillWidth: true
                                text: card.name
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: 16
                                font.weight: Font.Bold
                                color: card.remotable ? list.colors.ink : list.colors.inkMuted
                            }
                            // The dot by the status's first line, placed by hand: a row layout that measured the
                            // wrapped status at a passing width kept the dot, and the parts under it, where that
                            // measure put them.
                            Item {
                                Layout.fillWidth: true
                                implicitHeight: statusText.implicitHeight
                                OnlineDot {
                                    y: (statusLine.height - height) / 2
                                    online: card.online
                                    colors: list.colors
                                }
                                VarNoText {
                                    id: statusText
                                    objectName: "my-device-status-" + card.deviceId
                                    x: 14
                                    width: parent.width - x
                                    text: card.status
                                    wrapMode: Text.Wrap
                                    font.pixelSize: 13
                                    color: list.colors.inkMuted
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                }
                                FontMetrics {
                                    id: statusLine
                                    font: statusText.font
                                }
                            }
                            Tag {
                                visible: card.remotable && card.password
                                look: list.look
                                colors: list.colors
                                text: qsTrId("passwordPill")
                            }
                        }
                        VarNoButton {
                            id: options
                            objectName: "my-device-menu-" + card.deviceId
                            Layout.alignment: Qt.AlignTop
                            look: list.look
                            kind: VarNoButton.Quiet
                            text: "⋮"
                            enabled: list.cards.signingOut === ""
                            ToolTip.visible: hovered
                            ToolTip.text: qsTrId("deviceOptions")
                            Accessible.name: qsTrId("deviceOptions") + " " + card.name
                            onClicked: menu.open()
                            Menu {
                                id: menu
                                y: options.height
                                // The software renderer cannot draw the style's shadow, and would lose the card with it;
                                // there a thin line sets the menu apart from the card under it.
                                readonly property bool shadowless:
                                    menu.background.GraphicsInfo.api === GraphicsInfo.Software
                                M.Material.elevation: menu.shadowless ? 0 : 8
                                Binding {
                                    target: menu.background
                                    property: "border.width"
                                    value: 1
                                    when: menu.shadowless
                                }
                                Binding {
                                    target: menu.background
                                    property: "border.color"
                                    value: list.colors.line
                                    when: menu.shadowless
                                }
                                MenuItem {
                                    objectName: "my-device-rename-" + card.deviceId
                                    height: 48
                                    text: "✎  " + qsTrId("renameDevice")
                                    Accessible.onPressAction: clicked()
                                    onTriggered: renameDialog.ask(card.deviceId, card.name)
                                }
                                MenuItem {
                                    objectName: "my-device-sign-out-" + card.deviceId
                                    height: 48
                                    text: "⇥  " + qsTrId("signOutDevice")
                                    Accessible.onPressAction: clicked()
                                    onTriggered: signOutDialog.ask(card.deviceId, card.name)
                                }
                            }
                        }
                    }
                    DeviceSnapshot {
                        objectName: "my-device-snapshot-" + card.deviceId
                        Layout.fillWidth: true
                        visible: card.snapshot !== ""
                        colors: list.colors
                        picture: card.snapshot
                        pictureHeight: 120
                    }
                    Item { Layout.fillHeight: true }
                    CardButton {
                        objectName: "my-device-ask-" + card.deviceId
                        visible: card.asks && !card.password
                        look: list.look
                        text: qsTrId("askOwnApproval")
                        onClicked: list.askOwn(card.deviceId, true)
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        visible: card.asks && card.password
                        spacing: 8
                        CardButton {
                            objectName: "my-device-enter-" + card.deviceId
                            look: list.look
                            primary: true
                            text: qsTrId("enterWithPassword")
                            onClicked: list.askOwn(card.deviceId, false)
                        }
                        CardButton {
                            objectName: "my-device-approval-" + card.deviceId
                            look: list.look
                            text: qsTrId("askApprovalInstead")
                            onClicked: list.askOwn(card.deviceId, true)
                        }
                    }
                }
            }
        }
    }

    VarNoLabel {
        Layout.fillWidth: true
        Layout.topMargin: list.cards.count > 0 ? 16 : 12
        visible: list.cards.loaded
        look: list.look
        textStyle: Metrics.BodySmall
        horizontalAlignment: list.cards.count > 0 ? Text.AlignHCenter : Text.AlignLeft
        text: list.cards.count > 0 ? qsTrId("tapToSignOut") : qsTrId("noOtherDevice")
    }

    NameDialog {
        id: renameDialog
        property string deviceId: ""
        parent: Overlay.overlay
        colors: list.colors
        look: list.look
        title: qsTrId("deviceNameTitle")
        help: qsTrId("deviceNameHelp")
        function ask(id, name) {
            deviceId = id
            initial = name
            open()
        }
        onNamed: name => list.cards.rename(deviceId, name)
    }

    VarNoDialog {
        id: signOutDialog
        property string deviceId: ""
        property string deviceName: ""
        parent: Overlay.overlay
        colors: list.colors
        look: list.look
        width: Math.min(420, (parent ? parent.width : 420) - 40)
        title: qsTrId("signOutDeviceTitle").arg(deviceName)
        function ask(id, name) {
            deviceId = id
            deviceName = name
            open()
        }
        VarNoLabel {
            width: parent.width
            look: list.look
            text: qsTrId("signOutDeviceText")
        }
        buttons: [
            VarNoButton {
                look: list.look
                kind: VarNoButton.Quiet
                text: qsTrId("cancel")
                Accessible.name: text
                onClicked: signOutDialog.close()
            },
            VarNoButton {
                objectName: "my-device-sign-out-confirm"
                look: list.look
                kind: VarNoButton.Stop
                text: qsTrId("signOutDevice")
                Accessible.name: text
                onClicked: {
                    signOutDialog.close()
                    list.cards.signOut(signOutDialog.deviceId)
                }
            }
        ]
    }
}
