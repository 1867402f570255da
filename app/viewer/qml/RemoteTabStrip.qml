// The strip above the open remotes: Home, then one tab per remote (a group of display tabs for a remote with two
// or more displays), then a tab to remote another device. Only the remote in front plays; the others are paused.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import VarNo

Rectangle {
    id: strip
    required property Remotes remotes
    required property VarNoColors colors

    implicitHeight: 40
    color: colors.track

    Flickable {
        anchors.fill: parent
        contentWidth: row.implicitWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }

        Row {
            id: row
            height: parent.height

            StripTab {
                id: homeTab
                objectName: "remote-tab-home"
                colors: strip.colors
                selected: strip.remotes.shownIndex < 0
                text: qsTrId("remotesHome")
                onClicked: strip.remotes.show(-1)
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "⌂"
                    font.pixelSize: 16
                    color: homeTab.ink
                    Accessible.ignored: true
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: homeTab.text
                    font: Metrics.font(Metrics.LabelLarge)
                    color: homeTab.ink
                    Accessible.ignored: true
                }
            }

            Repeater {
                model: strip.remotes
                delegate: Row {
                    id: entry
                    required property int index
                    required property string name
                    required property bool shown
                    required property string key
                    required property string endKey
                    required property bool group
                    required property var displayIds
                    required property var displayKeys
                    required property int shownDisplay
                    required property VncSessionModel vnc

                    height: row.height

                    StripDivider { colors: strip.colors }

                    StripTab {
                        id: single
                        visible: !entry.group
                        objectName: entry.key
                        colors: strip.colors
                        selected: entry.shown
                        text: entry.name
                        onClicked: strip.remotes.show(entry.index)
                        RemoteDot {
                            anchors.verticalCenter: parent.verticalCenter
                            live: single.selected
                            liveColor: strip.colors.successText
                            colors: strip.colors
                        }
                        VarNoText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, 180)
                            text: entry.name
                            elide: Text.ElideRight
                            font: Metrics.font(Metrics.LabelLarge)
                            color: single.ink
                            Accessible.ignored: true
                        }
                        VncTag {
                            objectName: entry.key + "-vnc"
                            visible: entry.vnc !== null
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        PausedMark {
                            visible: !single.selected
                            anchors.verticalCenter: parent.verticalCenter
                            color: single.ink
                        }
                        CloseTab {
                            objectName: entry.endKey
                            anchors.verticalCenter: parent.verticalCenter
                            name: entry.name
                            ink: single.ink
                            onClicked: strip.remotes.end(entry.index)
                        }
                    }

                    // A remote with several displays: its name over one tab per display, drawn as one group.
                    Item {
                        id: displayGroup
                        visible: entry.group
                        width: visible ? groupRow.implicitWidth : 0
                        height: row.height

                        Row {
                            id: groupRow
                            height: parent.height
                            spacing: 2

                            Rectangle {
                                id: header
                                readonly property color ink: entry.shown ? strip.colors.ink : strip.colors.inkMuted
                                anchors.verticalCenter: parent.verticalCenter
                                width: headerRow.implicitWidth + 20
                                height: 28
                                radius: 14
                                color: strip.colors.surface
                                Row {
                                    id: headerRow
                                    anchors.centerIn: parent
                                    spacing: 6
                                    RemoteDot {
                                        anchors.verticalCenter: parent.verticalCenter
                                        live: entry.shown
                                        liveColor: Qt.lighter(strip.colors.successText, 1.4)
                                        colors: strip.colors
                                    }
                                    VarNoText {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: Math.min(implicitWidth, 160)
                                        text: entry.name
                                        elide: Text.ElideRight
                                        font: Metrics.font(Metrics.LabelLarge)
                                        color: header.ink
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: text
                                    }
                                    PausedMark {
                                        visible: !entry.shown
                                        anchors.verticalCenter: parent.verticalCenter
                                        color: header.ink
                                    }
                                    CloseTab {
                                        objectName: entry.endKey
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: entry.name
                                        ink: header.ink
                                        onClicked: strip.remotes.end(entry.index)
                                    }
                                }
                            }

                            Repeater {
                                model: entry.group ? entry.displayIds : []
                                delegate: StripTab {
                                    id: displayTab
                                    required property int index
                                    required property var modelData
                                    objectName: entry.displayKeys[index] ?? ""
                                    colors: strip.colors
                                    selected: entry.shown && modelData === entry.shownDisplay
                                    text: PageKit.filled(qsTrId("remotesDisplayOf"), [entry.name, String(index + 1)])
                                    onClicked: strip.remotes.showDisplay(entry.index, modelData)
                                    ScreenGlyph {
                                        anchors.verticalCenter: parent.verticalCenter
                                        color: displayTab.ink
                                    }
                                    Label {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: qsTrId("remotesDisplay").arg(displayTab.index + 1)
                                        font: Metrics.font(Metrics.LabelLarge)
                                        color: displayTab.ink
                                        Accessible.ignored: true
                                    }
                                }
                            }
                        }

                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 2
                            color: strip.colors.accent
                        }
                    }
                }
            }

            StripDivider { colors: strip.colors }

            StripTab {
                id: addTab
                objectName: "remote-tab-add"
                colors: strip.colors
                selected: false
                text: qsTrId("remoteTitle")
                tip: text
                onClicked: strip.remotes.show(-1)
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "+"
                    font.pixelSize: 18
                    color: addTab.ink
                    Accessible.ignored: true
                }
            }
        }
    }

    // One tab of the strip: its label row in the strong ink on a raised ground when selected, muted otherwise.
    component StripTab: Item {
        id: tab
        required property VarNoColors colors
        property bool selected
        property string text
        property string tip
        readonly property color ink: selected ? colors.ink : colors.inkMuted
        default property alias content: labelRow.data
        signal clicked()

        height: 40
        width: labelRow.implicitWidth + 24
        Accessible.role: Accessible.PageTab
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: selected
        Accessible.onPressAction: tab.clicked()
        VarNoToolTip {
            visible: tab.tip !== "" && hover.hovered
            text: tab.tip
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: 4
            radius: 8
            color: tab.selected ? tab.colors.surface : hover.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
        }
        Row {
            id: labelRow
            anchors.centerIn: parent
            height: parent.height
            spacing: 6
        }
        HoverHandler { id: hover }
        TapHandler { onTapped: tab.clicked() }
    }

    // The close control of a remote's tab: ends the remote at once, without asking.
    component CloseTab: AbstractButton {
        id: close
        required property string name
        required property color ink
        width: 22
        height: 22
        padding: 0
        hoverEnabled: true
        text: qsTrId("remotesEndTo").arg(name)
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: close.clicked()
        VarNoToolTip {
            visible: close.hovered
            text: close.text
        }
        background: Rectangle {
            radius: 11
            color: close.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.2) : "transparent"
        }
        contentItem: Label {
            text: "✕"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 12
            color: close.ink
        }
    }

    component PausedMark: Row {
        id: paused
        required property color color
        spacing: 4
        PauseGlyph {
            anchors.verticalCenter: parent.verticalCenter
            color: paused.color
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTrId("remotesPaused")
            font: Metrics.font(Metrics.BodySmall)
            color: paused.color
            Accessible.ignored: true
        }
    }

    component StripDivider: Item {
        id: divider
        required property VarNoColors colors
        width: 9
        height: 40
        Rectangle {
            anchors.centerIn: parent
            width: 1
            height: 20
            color: divider.colors.line
        }
    }
}
