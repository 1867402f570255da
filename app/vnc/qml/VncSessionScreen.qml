// A running VNC session: the remote picture, which takes this computer's pointer, wheel and keys; a cover until
// the first picture is whole; the connection facts on request; and the tools to switch the remote keyboard's
// language and to end the session.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Rectangle {
    id: screen
    required property VncSessionModel session
    required property VarNoColors colors
    required property ControlLook look
    required property TextureRegistrar textures
    required property int textureId

    objectName: "vnc-session"
    color: "black"
    // The open remotes tell the session when its tab is in front; the picture then takes the keys.
    Component.onCompleted: if (session.shown) picture.forceActiveFocus()
    Connections {
        target: screen.session
        function onShownChanged() {
            if (screen.session.shown)
                picture.forceActiveFocus()
        }
    }

    readonly property real aspect: session.screenWidth >= 1 && session.screenHeight >= 1
                                   ? session.screenWidth / session.screenHeight : 16 / 9

    Item {
        id: area
        anchors.fill: parent
        anchors.topMargin: tools.height

        ExternalTexture {
            id: picture
            objectName: "vnc-picture"
            anchors.centerIn: parent
            width: Math.min(area.width, area.height * screen.aspect)
            height: width / screen.aspect
            registrar: screen.textures
            // The id is a 64-bit integer, a type qmllint does not know.
            textureId: screen.textureId // qmllint disable type
            focus: true
            activeFocusOnTab: true
            Accessible.role: Accessible.Graphic
            Accessible.name: screen.session.name
            Accessible.focusable: true

            onActiveFocusChanged: screen.session.focusChanged(activeFocus)
            Keys.onPressed: event => {
                screen.session.key(event.nativeScanCode, true, event.text)
                event.accepted = true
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
    }

    Rectangle {
        id: tools
        width: parent.width
        height: 52
        color: screen.colors.surface
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            spacing: 8
            VarNoLabel {
                Layout.fillWidth: true
                look: screen.look
                textStyle: Metrics.TitleMedium
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
                text: screen.session.name
            }
            VarNoButton {
                objectName: "vnc-tool-language"
                look: screen.look
                kind: VarNoButton.Outlined
                text: qsTrId("vncLanguageMark")
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("vncToolLanguage")
                Accessible.name: qsTrId("vncToolLanguage")
                focusPolicy: Qt.NoFocus
                onClicked: screen.session.nextLanguage()
            }
            VarNoButton {
                objectName: "vnc-tool-info"
                look: screen.look
                kind: VarNoButton.Outlined
                checkable: true
                checked: screen.session.showInfo
                text: "ⓘ"
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("vncToolInfo")
                Accessible.name: qsTrId("vncToolInfo")
                focusPolicy: Qt.NoFocus
                onClicked: screen.session.showInfo = !screen.session.showInfo
            }
            VarNoButton {
                objectName: "vnc-tool-end"
                look: screen.look
                kind: VarNoButton.Stop
                text: qsTrId("vncEndSession")
                focusPolicy: Qt.NoFocus
                onClicked: screen.session.end()
            }
        }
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
            Label {
                Layout.fillWidth: true
                color: "white"
                font: Metrics.font(Metrics.TitleMedium)
                elide: Text.ElideRight
                text: panel.session.name
            }
            InfoRow { label: qsTrId("vncInfoDevice"); value: panel.session.remoteName }
            InfoRow { label: qsTrId("vncInfoPath"); value: qsTrId("vncInfoDirect") }
            InfoRow { label: qsTrId("vncInfoAddress"); value: panel.session.address }
            InfoRow {
                visible: panel.session.username !== ""
                label: qsTrId("vncInfoSignedIn")
                value: qsTrId("vncInfoAccount").arg(panel.session.username)
            }
            InfoRow {
                visible: panel.session.screenWidth > 0
                label: qsTrId("vncInfoScreenSize")
                value: panel.session.screenWidth + " × " + panel.session.screenHeight
            }
            InfoRow { label: qsTrId("vncInfoPictures"); value: qsTrId("vncInfoRate").arg(panel.session.rate) }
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

    component InfoRow: RowLayout {
        id: infoRow
        required property string label
        required property string value
        Layout.fillWidth: true
        spacing: 8
        Label {
            Layout.preferredWidth: 72
            Layout.alignment: Qt.AlignTop
            color: "#B0B3B8"
            font: Metrics.font(Metrics.BodySmall)
            wrapMode: Text.Wrap
            text: infoRow.label
        }
        Label {
            Layout.fillWidth: true
            color: "white"
            font: Metrics.font(Metrics.BodySmall)
            wrapMode: Text.Wrap
            text: infoRow.value
        }
    }
}
