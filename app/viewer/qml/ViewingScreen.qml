// One open session on the viewer's side: the remote picture fitted to the window or at its own pixels, the
// control surface over it when the sharer granted control, the notices over the picture, the floating tools
// and the file cards over it, the special keys under it, and a strip with the sharer's name, the picture size
// choice and the way to end.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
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
    readonly property double startedAt: Date.now()

    // The floating tools' "Switch devices and displays" was chosen.
    signal switcherWanted()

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
        takeKeys()
    }

    // Keys go to the remote screen of a session with control; a view-only screen keeps them from anything else.
    // A tool that acted, and the special keys as they close, give the keys back this way.
    function takeKeys() {
        if (!screen.shown)
            return
        if (screen.session.control)
            surface.forceActiveFocus()
        else
            screen.forceActiveFocus()
    }

    // Gives the remote picture `width` by `height` physical pixels in a normal window: the rest of the window
    // keeps its size around the picture area. A second round measures again once the first resize has been laid
    // out, since leaving full screen or the strip's wrapping can change that rest.
    function resizePictureTo(width, height) {
        if (screen.remotes.fullScreen)
            screen.remotes.setFullScreen(false)
        if (screen.resizeRound(width, height)) {
            secondRound.wanted = Qt.size(width, height)
            secondRound.restart()
        }
    }

    // One round of the resize; false when the picture area has no laid-out size to measure.
    function resizeRound(width, height) {
        const window = screen.Window.window
        if (!window || area.width === 0 || area.height === 0)
            return false
        const ratio = Screen.devicePixelRatio
        screen.services.setClientSize(width + Math.round((window.width - area.width) * ratio),
                                      height + Math.round((window.height - area.height) * ratio))
        return true
    }

    // The resize's second round, after the first has been laid out; it goes with the screen.
    Timer {
        id: secondRound
        property size wanted
        interval: 100
        onTriggered: screen.resizeRound(wanted.width, wanted.height)
    }

    // Esc, or the combination that took the keys, gives them back to a remote screen with control from the tools,
    // the special keys or the strip; viewing only, Esc folds the open bar. With the bar folded and the keys
    // anywhere else on the screen (a card over the picture that a click reached), where nothing shows it, the
    // combination opens the tools, as it does over the picture.
    Keys.onPressed: event => {
        const combination = screen.services.floatingTools.takesKeysBack(event.key, event.modifiers)
        if (event.key !== Qt.Key_Escape && !combination)
            return
        if (screen.session.control && combination && !floating.open && !floating.keysWithin([specialKeys, strip])) {
            floating.takeKeys()
        } else if (screen.session.control) {
            floating.close()
            if (combination)
                surface.keepReleaseOf(event.nativeScanCode)
            screen.takeKeys()
        } else if (floating.open) {
            floating.closeToCircle()
        } else {
            return
        }
        event.accepted = true
    }

    // Only the screen in front takes files dropped on the window.
    function takeDrops(on) {
        if (screen.session.tools.files)
            screen.session.tools.files.takeDrops(on)
    }

    onShownChanged: {
        takeDrops(shown)
        if (shown) cameOnShow()
        else screen.session.tools.closeKeyboard()
    }
    Component.onCompleted: {
        screen.session.tools.place(screen.remotes.fullScreen, screen.remotes.count)
        if (shown) {
            takeDrops(true)
            cameOnShow()
        }
    }
    Component.onDestruction: if (shown) takeDrops(false)

    Connections {
        target: screen.session
        function onAdminNotice(text) { screen.say(text) }
    }
    Connections {
        target: screen.session.tools
        function onSwitcherWanted() { screen.switcherWanted() }
        function onTold(text) { screen.say(text) }
        function onKeyboardChanged() {
            if (screen.session.tools.keyboard === null)
                screen.takeKeys()
        }
        function onUpdateWanted(title, text) {
            updateDialog.title = title
            updateText.text = text
            updateDialog.open()
        }
    }
    Connections {
        target: screen.remotes
        function onFullScreenChanged() { screen.session.tools.place(screen.remotes.fullScreen, screen.remotes.count) }
        function onCountChanged() { screen.session.tools.place(screen.remotes.fullScreen, screen.remotes.count) }
    }

    // Every pointer event over the screen tells the core the user is here, with control or viewing only.
    NotesActivity {
        anchors.fill: parent
        session: screen.session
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
                    objectName: "viewer-header-badge"
                    colors: screen.colors
                    name: screen.session.sharerName
                    diameter: 32
                }
                // One line in a style without extra line spacing, so that the words sit centred with the badge.
                VarNoLabel {
                    objectName: "viewer-header-title"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    look: screen.look
                    textStyle: Metrics.LabelLarge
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
                    // A click leaves the keys with the remote screen; Tab reaches the button once the window has them.
                    focusPolicy: Qt.TabFocus
                    text: qsTrId(screen.session.originalSize ? "viewerFit" : "viewerOriginal")
                    onClicked: screen.session.setOriginalSize(!screen.session.originalSize)
                }
                VarNoButton {
                    objectName: "viewer-end"
                    visible: screen.endVisible
                    look: screen.look
                    kind: VarNoButton.Stop
                    focusPolicy: Qt.TabFocus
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
                ScrollBar.horizontal: PictureScrollBar {
                    objectName: "viewer-scroll-horizontal"
                    height: 12
                }
                ScrollBar.vertical: PictureScrollBar {
                    objectName: "viewer-scroll-vertical"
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
                onKeysWanted: floating.takeKeys()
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

            // The file cards sit in a bottom corner, where they hide least of the picture, on the side away from
            // the tools' circle.
            // qmllint disable unqualified
            Loader {
                id: filePanel
                objectName: "viewer-file-panel"
                active: screen.session.tools.files !== null
                x: floating.onRight ? 12 : parent.width - width - 12
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                width: Math.min(420, parent.width - 24)
                sourceComponent: FilePanel {
                    files: screen.session.tools.files
                    colors: screen.colors
                    look: screen.look
                    dark: true
                    // A click on a card leaves the keys with the remote screen; Tab reaches the card's buttons once
                    // the window has them.
                    buttonFocus: Qt.TabFocus
                }
            }
            // qmllint enable unqualified

            // Files dragged over the window go to this sharer when dropped.
            Rectangle {
                objectName: "viewer-drop-hint"
                anchors.fill: parent
                visible: screen.session.tools.files !== null && screen.session.tools.files.dragging
                color: Qt.rgba(screen.colors.accent.r, screen.colors.accent.g, screen.colors.accent.b, 0.6)
                Accessible.role: Accessible.AlertMessage
                Accessible.name: dropText.text

                VarNoText {
                    id: dropText
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 32, 420)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: "white"
                    font: Metrics.font(Metrics.TitleMedium)
                    text: qsTrId("viewerDropToSend").arg(screen.session.sharerName)
                    Accessible.ignored: true
                }
            }

            FloatingTools {
                id: floating
                objectName: "viewer-floating-tools"
                anchors.fill: parent
                model: screen.services.floatingTools
                toolList: screen.session.tools.list
                colors: screen.colors
                title: screen.session.sharerName
                control: screen.session.control ? 1 : 0
                remoteTakesKeys: screen.session.control
                startedAt: screen.startedAt
                details: detailsPanel
                clearBelow: filePanel.height > 0 ? filePanel.height + filePanel.anchors.bottomMargin + 8 : 0
                onOpening: screen.session.tools.closeKeyboard()
                // The keys go back to the remote screen first, so that a tool that opens a dialog gives them to it.
                // Special keys that the keyboard opened take the focus from there.
                onToolChosen: (key, byKeys) => {
                    const keysWereOpen = specialKeys.item !== null
                    screen.takeKeys()
                    screen.session.tools.use(key)
                    if (byKeys && !keysWereOpen && specialKeys.item)
                        specialKeys.item.takeFocus()
                }
                onEndRequested: screen.remotes.end(screen.index)
            }
        }

        // qmllint disable unqualified
        Loader {
            id: specialKeys
            Layout.fillWidth: true
            active: screen.session.tools.keyboard !== null
            visible: active
            sourceComponent: PhoneKeyboardPanel {
                panel: screen.session.tools.keyboard
                colors: screen.colors
            }
        }
    }

    Component {
        id: detailsPanel
        ViewerDetails {
            model: screen.services.floatingTools
            colors: screen.colors
            originalSize: screen.session.originalSize
            pictureWidth: screen.session.pictureWidth
            pictureHeight: screen.session.pictureHeight
            fullScreen: screen.remotes.fullScreen
            facts: screen.session.tools.facts
            adminNotice: screen.session.adminUnreachable
                         ? qsTrId(screen.session.addOnRefusesBuild ? "viewerAddOnRefusesBuild" : "viewerNoAddOn") : ""
            onOriginalChosen: on => screen.session.setOriginalSize(on)
            onSizeChosen: (width, height) => screen.resizePictureTo(width, height)
            onFullScreenChosen: on => screen.remotes.setFullScreen(on)
        }
    }
    // qmllint enable unqualified

    // A scroll bar a person sees and can drag over any picture, light or dark: a dark track with a light handle,
    // shown at once (the style's bars fade in and out).
    component PictureScrollBar: T.ScrollBar {
        id: bar
        policy: T.ScrollBar.AlwaysOn
        implicitWidth: 12
        implicitHeight: 12
        padding: 2
        minimumSize: 0.05
        background: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.72)
        }
        contentItem: Rectangle {
            implicitWidth: 8
            implicitHeight: 8
            radius: 4
            color: bar.pressed ? "white" : bar.hovered ? "#e6e8ec" : "#b9bec7"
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

    // Updating an own device ends this connection, so the user confirms it first.
    VarNoDialog {
        id: updateDialog
        objectName: "viewer-update-dialog"
        parent: Overlay.overlay
        colors: screen.colors
        look: screen.look
        width: Math.min(460, (parent ? parent.width : 460) - 40)
        VarNoLabel {
            id: updateText
            width: parent.width
            look: screen.look
        }
        buttons: [
            VarNoButton {
                objectName: "viewer-update-cancel"
                look: screen.look
                kind: VarNoButton.Quiet
                text: qsTrId("cancel")
                onClicked: updateDialog.close()
            },
            VarNoButton {
                objectName: "viewer-update-confirm"
                look: screen.look
                text: qsTrId("updateInstall")
                onClicked: {
                    updateDialog.close()
                    screen.session.tools.confirmUpdate()
                }
            }
        ]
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
