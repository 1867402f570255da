// An ask on the home page that waits for the other side: a page shows the wait with a Cancel button until the
// request's page takes its place; Cancel, or no answer within the time a person waits, takes the page away and
// frees the asker for the next ask.
import QtQuick
import QtQuick.Controls
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 1120
    height: 720

    Component {
        id: homeStack
        StackView {
            anchors.fill: parent
            initialItem: HomePage {
                home: TestHome.home
                asker: TestHome.asker
                language: TestHome.language
                appearance: TestHome.appearance
                texts: TestHome.texts
                theme: TestTheme
                version: "1.4.0"
                vnc: TestVnc.saved("Design Mac", "192.168.1.20")
                updates: TestUpdates.offering("1.4.0")
            }
        }
    }

    TestCase {
        name: "HomeAskWait"
        when: windowShown

        // An ask a failed test left is given up, and its join ended, so that the next test asks afresh.
        function cleanup() {
            TestHome.asker.cancel()
            while (TestHome.answerJoin()) {}
        }

        // Asks by code and waits for the waiting page; gives the stack.
        function askAndWait() {
            const stack = createTemporaryObject(homeStack, stage)
            TestHome.asker.askTarget("4829 1573 6024")
            tryVerify(() => stack.currentItem.objectName === "remote-reaching")
            tryCompare(stack, "busy", false)
            verify(TestHome.asker.busy)
            // A screen reader hears the wait as an animation named by its text.
            const waiting = TestItems.byKey(stack.currentItem, "remote-reaching-waiting")
            verify(waiting.visible)
            compare(waiting.Accessible.role, Accessible.Animation)
            compare(waiting.Accessible.name, qsTrId("remoteReaching"))
            verify(TestItems.byKey(stack.currentItem, "remote-reaching-cancel").enabled)
            return stack
        }

        // The next ask reaches the other side and its request's page replaces the wait.
        function askAgainAndJoin() {
            const stack = askAndWait()
            verify(TestHome.answerJoin())
            tryVerify(() => stack.currentItem.objectName === "remote-request")
            tryCompare(stack, "busy", false)
            compare(stack.depth, 2)
            tryVerify(() => TestHome.lastJoinCalls().join() === "request Noy")
            mouseClick(TestItems.byKey(stack.currentItem, "remote-request-cancel"))
            tryVerify(() => stack.currentItem.objectName === "home")
            verify(!TestHome.asker.busy)
        }

        function test_cancelLeavesTheWaitAndEndsTheJoinThatComesLater() {
            const stack = askAndWait()
            mouseClick(TestItems.byKey(stack.currentItem, "remote-reaching-cancel"))
            tryVerify(() => stack.currentItem.objectName === "home")
            compare(stack.depth, 1)
            verify(!TestHome.asker.busy)
            verify(!TestHome.asker.starting)
            compare(TestHome.asker.failureText, "")
            verify(TestHome.answerJoin())
            compare(TestHome.lastJoinCalls(), ["stop"])
            compare(stack.depth, 1)
            askAgainAndJoin()
        }

        function test_noAnswerEndsTheWaitWithTheFailure() {
            const stack = askAndWait()
            TestHome.passTime(29999)
            compare(stack.currentItem.objectName, "remote-reaching")
            TestHome.passTime(1)
            tryVerify(() => stack.currentItem.objectName === "home")
            verify(!TestHome.asker.busy)
            compare(TestHome.asker.failureText, qsTrId("failureNotAvailable"))
            verify(TestHome.answerJoin())
            compare(TestHome.lastJoinCalls(), ["stop"])
            askAgainAndJoin()
        }
    }
}
