// One open session on the viewer's side: the remote picture fitted to the window or at its own pixels, the
// control surface over it when the sharer granted control, the notices over the picture, and a strip with the
// sharer's name, the picture size choice and the way to end.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Rectangle {
    id: screen
    required property ViewerSession session
    required property Remotes remotes
    required property int index
    required property int displayId
    required property bool shown
    required property ViewerServices services
    required property VarNoColors colors
    required property ControlLook look
    // The strip's end button; a workspace that offers ending elsewhere hides it.
    property bool endVisible: true

    readonly property bool pictured: session.pictureWidth > 0
    readonly property bool original: session.originalSize && pictured
    readonly property real aspectRatio: pictured ? session.pictureWidth / session.pictureHeight : 0.5625
    readonly property Item surface: surface

    objectName: "viewing-screen"
    color: "black"

    function say(text) {
        notice.close()
        notice.text = text
        notice.open()
    }

    // A screen that comes to the front asks again for an unshrunk picture at its own pixels, and a session with
    // control takes the keyboard.
    function cameOnShow() {
        screen.session.cameOnShow()
        if (screen.session.control)
            surface.forceActiveFocus()
        else
            screen.forceActiveFocus()
    }

    onShownChanged: if (shown) cameOnShow()
    Component.onCompleted: if (shown) cameOnShow()

    Connections {
        target: screen.session
        function onAdminNotice(text) { screen.say(text) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: strip.implicitHeight + 12
            color: screen.colors.surface

            RowLayout {
                id: strip
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 10

                NameBadge {
                    colors: screen.colors
                    name: screen.session.sharerName
                    diameter: 32
                }
                VarNoLabel {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    look: screen.look
                    elide: Text.ElideRight
                    wrapMode: Text.NoWrap
                    text: qsTrId(screen.session.control ? "viewerControlling" : "viewerViewing")
                          .arg(screen.session.sharerName)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                VarNoButton {
                    objectName: "viewer-picture-size"
                    look: screen.look
                    kind: VarNoButton.Quiet
                    // The keys stay with the remote screen.
                    focusPolicy: Qt.NoFocus
                    text: qsTrId(screen.session.originalSize ? "viewerFit" : "viewerOriginal")
                    onClicked: screen.session.setOriginalSize(!screen.session.originalSize)
                }
                VarNoButton {
                    objectName: "viewer-end"
                    visible: screen.endVisible
                    look: screen.look
                    kind: VarNoButton.Stop
                    focusPolicy: Qt.NoFocus
                    text: qsTrId("viewerEnd")
                    onClicked: screen.remotes.end(screen.index)
                }
            }
        }

        Item {
            id: area
            objectName: "viewer-picture-area"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            FrameView {
                id: fitted
                anchors.fill: parent
                visible: !screen.original
                services: screen.services
                session: screen.session
                aspectRatio: screen.aspectRatio
                reporting: screen.shown && !screen.session.originalSize
            }

            Flickable {
                id: unshrunk
                anchors.fill: parent
                visible: screen.original
                interactive: false
                contentWidth: Math.max(width, ownPixels.width)
                contentHeight: Math.max(height, ownPixels.height)
                ScrollBar.horizontal: ScrollBar {
                    policy: ScrollBar.AlwaysOn
                    height: 12
                }
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AlwaysOn
                    width: 12
                }

                FrameView {
                    id: ownPixels
                    x: Math.max(0, (unshrunk.width - width) / 2)
                    y: Math.max(0, (unshrunk.height - height) / 2)
                    width: screen.session.pictureWidth / Screen.devicePixelRatio
                    height: screen.session.pictureHeight / Screen.devicePixelRatio
                    services: screen.services
                    session: screen.session
                    aspectRatio: screen.aspectRatio
                }
            }

            ControlSurface {
                id: surface
                objectName: "viewer-control-surface"
                parent: screen.original ? ownPixels.picture : fitted.picture
                anchors.fill: parent
                visible: screen.session.control
                enabled: screen.session.control
                session: screen.session
                linesPerNotch: screen.services.linesPerNotch
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTrId("viewerRemoteScreen")
            }

            Rectangle {
                objectName: "viewer-waiting-cover"
                anchors.fill: parent
                visible: !screen.pictured
                color: "black"
                Accessible.role: Accessible.Animation
                Accessible.name: qsTrId("viewerWaitingPicture")

                Column {
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 32, 420)
                    spacing: 16
                    LoadingMark {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 72
                        height: 72
                        kind: LoadingMark.Working
                        Accessible.ignored: true
                    }
                    Label {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        color: "white"
                        font: Metrics.font(Metrics.BodyMedium)
                        text: qsTrId("viewerWaitingPicture")
                        Accessible.ignored: true
                    }
                }
            }

            Rectangle {
                objectName: "viewer-screen-hidden"
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 420)
                height: hiddenColumn.implicitHeight + 40
                visible: screen.pictured && screen.session.screenHidden
                radius: 16
                color: Qt.rgba(0, 0, 0, 0.78)
                Accessible.role: Accessible.AlertMessage
                Accessible.name: hiddenText.text

                Column {
                    id: hiddenColumn
                    anchors.centerIn: parent
                    width: parent.width - 40
                    spacing: 12
                    LockMark { anchors.horizontalCenter: parent.horizontalCenter }
                    Label {
                        id: hiddenText
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        color: "white"
                        font: Metrics.font(Metrics.BodyMedium)
                        text: qsTrId("viewerScreenHidden")
                        Accessible.ignored: true
                    }
                }
            }
        }
    }

    component LockMark: Item {
        implicitWidth: 28
        implicitHeight: 30
        Accessible.ignored: true
        Rectangle {
            x: 6
            width: 16
            height: 20
            radius: 8
            color: "transparent"
            border.width: 3
            border.color: "white"
        }
        Rectangle {
            y: 12
            width: 28
            height: 18
            radius: 4
            color: "white"
        }
    }

    VarNoSnackBar {
        id: notice
        parent: Overlay.overlay
        colors: screen.colors
        onOpened: noticeTimer.restart()
    }

    Timer {
        id: noticeTimer
        interval: 6000
        onTriggered: notice.close()
    }
}
