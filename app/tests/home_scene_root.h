#pragma once
// The QML root of the screenshot scenes that show the home page: the window over the open remotes' workspace with
// the home page at the bottom of its stack. The VNC screens, the update checks, the account with its own devices
// and entering without approval, and a viewing screen over everything are each there only when the scene passes
// them.
namespace varno::test {

inline constexpr char home_scene_qml[] = R"(
import QtQuick
import QtQuick.Controls
import VarNo
import "qrc:/scene"

SceneWindow {
    id: window
    required property HomeModel home
    required property RemoteAsker asker
    required property LanguageSetting language
    required property AppearanceSetting appearance
    required property AppTexts texts
    required property Remotes remotes
    required property ViewerServices services
    property LinkTaker links: null
    property VncScreens vnc: null
    property Updates updates: null
    property AccountScreens accountScreens: null
    property DeviceCards myDevices: null
    property Unattended unattended: null
    property ClipboardOnEntry unattendedClipboard: null
    property ViewerSession session: null
    RemoteWorkspace {
        objectName: "workspace"
        anchors.fill: parent
        remotes: window.remotes
        services: window.services
        colors: window.theme.colors
        look: window.theme.look
        StackView {
            objectName: "stack"
            anchors.fill: parent
            initialItem: HomePage {
                home: window.home
                asker: window.asker
                links: window.links
                language: window.language
                appearance: window.appearance
                texts: window.texts
                theme: window.theme
                version: "1.4.0"
                vnc: window.vnc
                updates: window.updates
                remotes: window.remotes
                accountScreens: window.accountScreens
                myDevices: window.myDevices
                unattended: window.unattended
                unattendedClipboard: window.unattendedClipboard
            }
        }
    }
    Loader {
        anchors.fill: parent
        active: window.session !== null
        sourceComponent: ViewingScreen {
            session: window.session
            remotes: window.remotes
            index: 0
            displayId: 0
            shown: true
            services: window.services
            colors: window.theme.colors
            look: window.theme.look
        }
    }
}
)";

}  // namespace varno::test
