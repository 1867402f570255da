// A running VNC session: the remote picture, which takes this computer's pointer, wheel and keys; a cover until
// the first picture is whole; the connection facts on request; the floating tools with the switcher in full
// screen, the remote keyboard's language, the special keys and the facts; and the special-keys row under the
// picture while it is open.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Rectangle {
    id: screen
    required property VncSessionModel session
    required property Remotes remotes
    required property ViewerServices services
    required property VarNoColors colors
    required property ControlLook look

    // The floating tools' "Switch devices and displays" was chosen.
    signal switcherWanted()

    objectName: "vnc-session"
    color: "black"
    // The open remotes tell the session when its tab is in front; the picture then takes the keys.
    Component.onCompleted: {
        screen.session.place(screen.remotes.fullScreen, screen.remotes.count)
        if (session.shown) picture.forceActiveFocus()
    }
    Connections {
        target: screen.session
        function onShownChanged() {
            if (screen.session.shown)
                picture.forceActiveFocus()
        }
        // The special keys closed: the keys go back to the picture.
        function onKeyboardChanged() {
            if (!screen.session.keyboard && screen.session.shown)
                picture.forceActiveFocus()
        }
        function onSwitcherWanted() { screen.switcherWanted() }
    }
    Connections {
        target: screen.remotes
        function onFullScreenChanged() { screen.session.place(screen.remotes.fullScreen, screen.remotes.count) }
        function onCountChanged() { screen.session.place(screen.remotes.fullScreen, screen.remotes.count) }
    }

    // The keys go to the picture of the session in front.
    function takeKeys() {
        tools.close()
        if (screen.session.shown)
            picture.forceActiveFocus()
    }

    // Esc, or the combination that took the keys, gives them back to the picture from the tools or the special keys.
    // With the bar folded and the keys anywhere else on the screen, the combination opens the tools, as it does over
    // the picture.
    Keys.onPressed: event => {
        const combination = screen.services.floatingTools.takesKeysBack(event.key, event.modifiers)
        if (event.key !== Qt.Key_Escape && !combination)
            return
        event.accepted = true
        if (combination && !tools.open && !tools.keysWithin([specialKeys])) {
            tools.takeKeys()
        } else {
            if (combination)
                screen.session.keepReleaseOf(event.nativeScanCode)
            screen.takeKeys()
        }
    }

    readonly property real aspect: session.screenWidth >= 1 && session.screenHeight >= 1
                                   ? session.screenWidth / session.screenHeight : 16 / 9

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: area
            Layout.fillWidth: true
            Layout.fillHeight: true

            ExternalTexture {
                id: picture
                objectName: "vnc-picture"
                anchors.centerIn: parent
                width: Math.min(area.width, area.height * screen.aspect)
                height: width / screen.aspect
                registrar: screen.services.textures
                // The id is a 64-bit integer, a type qmllint does not know.
                textureId: screen.services.textureId // qmllint disable type
                // Only Esc, the combination or a click gives the picture the keys: Tab never moves them there, where
                // they would go to the remote without a sign.
                focus: true
                Accessible.role: Accessible.Graphic
                Accessible.name: screen.session.name
                Accessible.focusable: true

                onActiveFocusChanged: screen.session.focusChanged(activeFocus)
                // Every key reaches the remote: no window shortcut (Alt+Left and Back go home) sees them. Only the
                // combination that takes the keys back stays here, and hands them to the tools.
                Keys.onShortcutOverride: event => event.accepted = true
                Keys.onPressed: event => {
                    event.accepted = true
                    if (screen.services.floatingTools.takesKeysBack(event.key, event.modifiers))
                        tools.takeKeys()
                    else
                        screen.session.key(event.nativeScanCode, true, event.text)
                }
                Keys.onReleased: event => {
                    if (!event.isAutoRepeat) screen.session.key(event.nativeScanCode, false, "")
                    event.accepted = true
                }

                MouseArea {
                    id: pointer
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    hoverEnabled: true
                    function send(mouse, down) {
                        screen.session.pointer(mouse.x, mouse.y, width, height, mouse.buttons, true, down)
                    }
                    onPressed: mouse => {
                        picture.forceActiveFocus()
                        send(mouse, true)
                    }
                    onReleased: mouse => send(mouse, false)
                    onPositionChanged: mouse => send(mouse, pressed)
                    onWheel: wheel => {
                        // Twenty logical pixels a notch, as a wheel scrolls elsewhere.
                        const dy = wheel.pixelDelta.y !== 0 ? -wheel.pixelDelta.y : -wheel.angleDelta.y / 120 * 20
                        screen.session.wheel(dy)
                    }
                }
            }

            Rectangle {
                objectName: "vnc-waiting"
                anchors.fill: parent
                visible: screen.session.waiting
                color: "black"
                Column {
                    anchors.centerIn: parent
                    spacing: 16
                    LoadingMark {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 72
                        height: 72
                        kind: LoadingMark.Working
                        Accessible.role: Accessible.Animation
                        Accessible.name: qsTrId("vncWaitingPicture")
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(implicitWidth, area.width - 48)
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        color: "white"
                        font: Metrics.font(Metrics.BodyLarge)
                        text: qsTrId("vncWaitingPicture")
                    }
                }
            }

            InfoPanel {
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 12
                visible: screen.session.showInfo
                session: screen.session
            }

            FloatingTools {
                id: tools
                anchors.fill: parent
                model: screen.services.floatingTools
                toolList: screen.session.tools
                colors: screen.colors
                title: screen.session.name
                control: -1
                remoteTakesKeys: true
                startedAt: screen.session.startedAt
                // A tap on the circle first closes the special keys.
                onOpening: screen.session.closeKeyboard()
                // The keys go back to the picture first, so that a tool that opens a dialog gives them to it.
                // Special keys that the keyboard opened take the focus from there.
                onToolChosen: (key, byKeys) => {
                    const keysWereOpen = specialKeys.item !== null
                    if (screen.session.shown)
                        picture.forceActiveFocus()
                    screen.session.use(key)
                    if (byKeys && !keysWereOpen && specialKeys.item)
                        specialKeys.item.takeFocus()
                }
                onEndRequested: screen.session.end()
            }
        }

        // qmllint disable unqualified
        Loader {
            id: specialKeys
            Layout.fillWidth: true
            active: screen.session.keyboard !== null
            visible: active
            sourceComponent: PhoneKeyboardPanel {
                panel: screen.session.keyboard
                colors: screen.colors
            }
        }
        // qmllint enable unqualified
    }

    // The connection facts on a dark panel: the device, the path, the address, the sign-in, the size and the
    // pictures per second, and that VNC is not encrypted.
    component InfoPanel: Rectangle {
        id: panel
        required property VncSessionModel session
        width: 300
        implicitHeight: rows.implicitHeight + 32
        radius: 14
        color: "#E6202124"
        ColumnLayout {
            id: rows
            x: 16
            y: 16
            width: panel.width - 32
            spacing: 6
            VarNoText {
                Layout.fillWidth: true
                color: "white"
                font: Metrics.font(Metrics.TitleMedium)
                elide: Text.ElideRight
                text: panel.session.name
            }
            // The label column is as wide as its longest label, so that no language wraps one.
            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 8
                rowSpacing: 6
                InfoLabel { text: qsTrId("vncInfoDevice") }
                InfoValue { text: panel.session.remoteName }
                InfoLabel { text: qsTrId("vncInfoPath") }
                InfoValue { text: qsTrId("vncInfoDirect") }
                InfoLabel { text: qsTrId("vncInfoAddress") }
                InfoValue { text: panel.session.address }
                InfoLabel {
                    visible: panel.session.username !== ""
                    text: qsTrId("vncInfoSignedIn")
                }
                InfoValue {
                    visible: panel.session.username !== ""
                    text: qsTrId("vncInfoAccount").arg(panel.session.username)
                }
                InfoLabel {
                    visible: panel.session.screenWidth > 0
                    text: qsTrId("vncInfoScreenSize")
                }
                InfoValue {
                    visible: panel.session.screenWidth > 0
                    text: panel.session.screenWidth + " × " + panel.session.screenHeight
                }
                InfoLabel { text: qsTrId("vncInfoPictures") }
                InfoValue { text: qsTrId("vncInfoRate").arg(panel.session.rate) }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 6
                implicitHeight: note.implicitHeight + 16
                radius: 8
                color: "#5C3D1E"
                Label {
                    id: note
                    x: 8
                    y: 8
                    width: parent.width - 16
                    wrapMode: Text.Wrap
                    color: "#FFE7C2"
                    font: Metrics.font(Metrics.BodySmall)
                    text: qsTrId("vncInfoNote")
                }
            }
        }
    }

    // At least 72 wide and at most 130; a long value never squeezes a label below its own width.
    component InfoLabel: Label {
        Layout.minimumWidth: Math.max(72, Math.min(implicitWidth, 130))
        Layout.maximumWidth: 130
        Layout.alignment: Qt.AlignTop
        color: "#B0B3B8"
        font: Metrics.font(Metrics.BodySmall)
        wrapMode: Text.Wrap
    }

    // The values come from the server and the user: shown as given, never laid out as markup.
    component InfoValue: VarNoText {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        color: "white"
        font: Metrics.font(Metrics.BodySmall)
        wrapMode: Text.Wrap
    }
}
