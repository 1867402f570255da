// The workspace over open remotes of fake joins: the home page alone with no remote, the strip and one kept-alive
// screen per remote once one is open, full screen without the strip, and the way back home.
import QtQuick
import QtQuick.Controls
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 1000
    height: 700

    Component {
        id: workspaceMaker
        RemoteWorkspace {
            anchors.fill: parent
            remotes: TestRemotes.remotes
            services: TestRemotes.services
            colors: TestTheme.colors
            look: TestTheme.look
            TextField {
                objectName: "home-field"
                anchors.fill: parent
            }
        }
    }

    TestCase {
        name: "Workspace"
        when: windowShown

        // The viewing screens of the open remotes, in tab order, shown or not.
        function screens(workspace) {
            const found = []
            const walk = item => {
                if (item.objectName === "viewing-screen")
                    found.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    walk(item.children[i])
            }
            walk(workspace)
            return found
        }

        function cleanup() {
            TestRemotes.closeAll()
        }

        // Esc, or the combination, on the strip gives the keys to the remote in front, as they do from its tools.
        function test_escOrTheCombinationOnTheStripGivesTheKeysBack_data() {
            return [
                { tag: "Esc", key: Qt.Key_Escape, modifiers: Qt.NoModifier },
                { tag: "the combination", key: Qt.Key_Home, modifiers: Qt.ControlModifier | Qt.AltModifier },
            ]
        }

        function test_escOrTheCombinationOnTheStripGivesTheKeysBack(data) {
            const workspace = createTemporaryObject(workspaceMaker, stage)
            TestRemotes.openVnc("Office Mac", "#30c030")
            const home = TestItems.byKey(workspace, "remote-tab-home")
            tryCompare(home, "visible", true)
            const picture = TestItems.byKey(workspace, "vnc-picture")
            tryVerify(() => picture.activeFocus)
            home.forceActiveFocus(Qt.TabFocusReason)
            verify(!picture.activeFocus)
            keyClick(data.key, data.modifiers)
            verify(picture.activeFocus)
            compare(TestRemotes.remotes.shownIndex, 0)
        }

        function test_homeAloneThenOneScreenPerRemoteAndBackHome() {
            const workspace = createTemporaryObject(workspaceMaker, stage)
            const field = TestItems.byKey(workspace, "home-field")
            field.text = "kept"
            verify(field.visible)
            verify(!TestItems.byKey(workspace, "remote-tab-home").visible)

            TestRemotes.open("Ann", [0], 0, "")
            TestRemotes.open("Ben", [0], 0, "")
            tryCompare(TestItems.byKey(workspace, "remote-tab-home"), "visible", true)
            verify(!field.visible)
            const opened = screens(workspace)
            compare(opened.length, 2)
            verify(!opened[0].visible)
            verify(opened[1].visible)

            // Ann in front: Ben's screen stays alive behind hers.
            TestRemotes.remotes.show(0)
            TestRemotes.answerScreens()
            verify(opened[0].visible)
            verify(!opened[1].visible)
            compare(screens(workspace)[1], opened[1])

            // Alt+Left and Back typed into Ann's controlled remote are hers: no window shortcut sees them.
            const annSurface = opened[0].surface
            tryVerify(() => annSurface.activeFocus)
            keyClick(Qt.Key_Left, Qt.AltModifier)
            keyClick(Qt.Key_Back)
            compare(TestRemotes.remotes.shownIndex, 0)

            // In full screen the strip goes; going back from Ben's view-only remote brings the home page all the
            // same.
            TestRemotes.remotes.show(1)
            TestRemotes.answerScreens()
            TestRemotes.remotes.setFullScreen(true)
            verify(!TestItems.byKey(workspace, "remote-tab-home").visible)
            tryVerify(() => !annSurface.activeFocus)
            keyClick(Qt.Key_Left, Qt.AltModifier)
            compare(TestRemotes.remotes.shownIndex, -1)
            verify(field.visible)

            // The last remote ended leaves full screen and the strip; the home page kept what it had.
            TestRemotes.closeAll()
            verify(!TestRemotes.remotes.fullScreen)
            tryCompare(TestItems.byKey(workspace, "remote-tab-home"), "visible", false)
            compare(field.text, "kept")
            verify(field.visible)
        }

        function test_endingABackgroundRemoteKeepsTheOneInFront() {
            const workspace = createTemporaryObject(workspaceMaker, stage)
            TestRemotes.open("Ann", [0], 0, "")
            TestRemotes.open("Ben", [0], 0, "")
            const ben = screens(workspace)[1]
            waitForRendering(workspace)
            mouseClick(TestItems.byKey(workspace, "remote-tab-end-0"))
            compare(TestRemotes.take(0).slice(-1), ["stop"])
            TestRemotes.answerStops()
            tryCompare(TestRemotes.remotes, "count", 1)
            compare(TestRemotes.remotes.shownIndex, 0)
            tryVerify(() => screens(workspace).length === 1)
            compare(screens(workspace)[0], ben)
            tryCompare(ben, "visible", true)
        }
    }
}
