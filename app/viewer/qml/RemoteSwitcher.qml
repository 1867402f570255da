// The panel to switch between open remotes and their displays, near the top right over a dimmed window: each
// remote with its status, name, permission and "End", and its pictures, one per display when it has several.
// Choosing a picture closes the panel and brings that remote or display to the front; it is made for one
// opening and goes when it closes, so each opening takes the pictures afresh.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import VarNo

Popup {
    id: panel
    required property Remotes remotes
    required property VarNoColors colors
    required property ControlLook look

    objectName: "remote-switcher"
    parent: Overlay.overlay
    modal: true
    dim: true
    padding: 20
    x: Math.max(16, (parent ? parent.width : 0) - width - 96)
    y: 80
    width: Math.min(380, (parent ? parent.width : 0) - 16 - 96)
    height: Math.min(implicitHeight, 560, (parent ? parent.height : 0) - 80 - 16)
    onClosed: panel.destroy()

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.38) }
    background: Rectangle {
        radius: 16
        color: panel.colors.surface
        border.color: panel.colors.line
    }

    implicitHeight: column.implicitHeight + topPadding + bottomPadding

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: parent.width
            spacing: 16

            VarNoLabel {
                width: parent.width
                look: panel.look
                textStyle: Metrics.TitleMedium
                text: qsTrId("remotesSwitchTitle")
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Repeater {
                model: panel.remotes
                delegate: Column {
                    id: machine
                    required property int index
                    required property string name
                    required property bool control
                    required property bool shown
                    required property var displayIds
                    required property var displaySizes
                    required property int shownDisplay
                    required property VncSessionModel vnc

                    width: column.width
                    spacing: 12

                    Rectangle {
                        visible: machine.index > 0
                        width: parent.width
                        height: 1
                        color: panel.colors.line
                    }

                    Row {
                        width: parent.width
                        spacing: 8
                        RemoteDot {
                            anchors.verticalCenter: parent.verticalCenter
                            live: machine.shown
                            liveColor: panel.colors.successText
                            colors: panel.colors
                        }
                        VarNoText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - 16 - (chip.visible ? chip.width : vncTag.width) - end.width - 24)
                            text: machine.name
                            elide: Text.ElideRight
                            font: Metrics.font(Metrics.TitleMedium)
                            color: panel.colors.ink
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        VncTag {
                            id: vncTag
                            objectName: "remote-switcher-vnc-" + machine.index
                            visible: machine.vnc !== null
                            large: true
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Rectangle {
                            id: chip
                            objectName: "remote-switcher-permission-" + machine.index
                            visible: machine.vnc === null
                            anchors.verticalCenter: parent.verticalCenter
                            width: chipText.implicitWidth + 16
                            height: 22
                            radius: 11
                            color: machine.control ? panel.colors.accentSoft : panel.colors.track
                            Label {
                                id: chipText
                                anchors.centerIn: parent
                                text: machine.control ? qsTrId("canControl") : qsTrId("viewOnly")
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: machine.control ? panel.colors.accentText : panel.colors.inkMuted
                            }
                        }
                        Item {
                            width: Math.max(0, parent.width - x - end.width)
                            height: 1
                        }
                        AbstractButton {
                            id: end
                            objectName: "remote-switcher-end-" + machine.index
                            anchors.verticalCenter: parent.verticalCenter
                            padding: 8
                            hoverEnabled: true
                            text: qsTrId("remotesEnd")
                            Accessible.role: Accessible.Button
                            Accessible.name: qsTrId("remotesEndTo").arg(machine.name)
                            Accessible.onPressAction: end.clicked()
                            onClicked: panel.remotes.end(machine.index)
                            background: Rectangle {
                                radius: 8
                                color: end.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
                            }
                            contentItem: Label {
                                text: end.text
                                font: Metrics.font(Metrics.LabelLarge)
                                color: panel.colors.danger
                            }
                        }
                    }

                    Flow {
                        width: parent.width
                        spacing: 12

                        Thumbnail {
                            visible: machine.displayIds.length < 2
                            objectName: "remote-switcher-" + machine.index
                            colors: panel.colors
                            remotes: panel.remotes
                            remote: machine.index
                            showPicture: visible
                            dimmed: !machine.shown
                            highlighted: machine.shown
                            caption: machine.shown ? qsTrId("remotesViewing") : qsTrId("remotesPausedLastPicture")
                            text: machine.name
                            onClicked: {
                                panel.close()
                                panel.remotes.show(machine.index)
                            }
                        }

                        Repeater {
                            model: machine.displayIds.length < 2 ? [] : machine.displayIds
                            delegate: Thumbnail {
                                id: displayThumb
                                required property int index
                                required property var modelData
                                readonly property bool showing: modelData === machine.shownDisplay
                                objectName: "remote-switcher-" + machine.index + "-display-" + modelData
                                colors: panel.colors
                                remotes: panel.remotes
                            remote: machine.index
                                showPicture: showing
                                sizeText: machine.displaySizes[index] ?? ""
                                dimmed: !machine.shown
                                highlighted: machine.shown && showing
                                caption: machine.shown && showing ? qsTrId("remotesDisplayViewing").arg(index + 1)
                                       : !machine.shown && showing ? qsTrId("remotesDisplayPaused").arg(index + 1)
                                       : qsTrId("remotesDisplay").arg(index + 1)
                                text: PageKit.filled(qsTrId("remotesDisplayOf"), [machine.name, String(index + 1)])
                                onClicked: {
                                    panel.close()
                                    panel.remotes.showDisplay(machine.index, displayThumb.modelData)
                                }
                            }
                        }
                    }
                }
            }

            // One line in the narrow panel: a longer text (Thai, Lao) is set a little smaller rather than broken.
            VarNoButton {
                id: homeButton
                objectName: "remote-switcher-home"
                width: parent.width
                look: panel.look
                kind: VarNoButton.Outlined
                text: "+  " + qsTrId("remotesBackHome")
                Accessible.name: qsTrId("remotesBackHome")
                contentItem: Label {
                    text: homeButton.text
                    font: homeButton.font
                    color: homeButton.textColor
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 11
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    panel.close()
                    panel.remotes.show(-1)
                }
            }
        }
    }

    // One picture of a remote or of one of its displays, with its caption under it; the whole is one tap target.
    // The picture is taken once, when the thumbnail first shows it.
    component Thumbnail: Item {
        id: thumb
        required property VarNoColors colors
        required property Remotes remotes
        // The remote's place in the open remotes.
        required property int remote
        property bool showPicture
        property bool dimmed
        property bool highlighted
        property string caption
        property string sizeText
        property string text
        readonly property bool pictured: picture.hasPicture
        signal clicked()

        width: 150
        height: frame.height + 6 + captionRow.height
        Accessible.role: Accessible.Button
        Accessible.name: text + " · " + caption
        Accessible.onPressAction: thumb.clicked()
        TapHandler { onTapped: thumb.clicked() }

        Rectangle {
            id: frame
            width: 150
            height: 94
            radius: 8
            color: thumb.colors.track
            border.width: 2
            border.color: thumb.highlighted ? thumb.colors.accent : thumb.colors.lineStrong
            opacity: thumb.dimmed ? 0.6 : 1
            clip: true

            PictureOf {
                id: picture
                anchors.fill: parent
                anchors.margins: 2
                remotes: thumb.remotes
                index: thumb.showPicture ? thumb.remote : -1
                maxSide: 300
            }
            Column {
                visible: !picture.hasPicture
                anchors.centerIn: parent
                spacing: 4
                ScreenGlyph {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 28
                    height: 24
                    color: thumb.colors.inkMuted
                }
                Label {
                    visible: !thumb.showPicture && thumb.sizeText !== ""
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: thumb.sizeText
                    font.pixelSize: 11
                    color: thumb.colors.inkMuted
                }
            }
        }
        Row {
            id: captionRow
            y: frame.height + 6
            width: 150
            spacing: 4
            PauseGlyph {
                id: pause
                visible: thumb.dimmed && picture.hasPicture
                anchors.verticalCenter: parent.verticalCenter
                color: thumb.colors.inkMuted
            }
            Label {
                width: parent.width - (pause.visible ? pause.width + parent.spacing : 0)
                text: thumb.caption
                elide: Text.ElideRight
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: thumb.highlighted ? thumb.colors.accentText : thumb.colors.inkSoft
            }
        }
    }
}
