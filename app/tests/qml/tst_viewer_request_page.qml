// The request page over a fake join: it sends once shown, and closes with the text the user is told: none when
// let in or cancelled, the refusal's text, and a text of its own when the core could not answer.
import QtQuick
import QtQuick.Controls
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 800
    height: 700

    Component {
        id: pageMaker
        RemoteRequestPage { colors: TestTheme.colors; look: TestTheme.look }
    }
    Component {
        id: stackMaker
        StackView { anchors.fill: parent }
    }
    Component {
        id: spyMaker
        SignalSpy { signalName: "closed" }
    }

    TestCase {
        name: "RemoteRequestPage"
        when: windowShown

        function show() {
            const request = TestViewer.request()
            const stack = createTemporaryObject(stackMaker, stage)
            const page = stack.push(pageMaker, { request: request }, StackView.Immediate)
            const closed = createTemporaryObject(spyMaker, stage, { target: page })
            tryCompare(request, "stage", RemoteRequest.Waiting)
            return { page: page, closed: closed, stack: stack }
        }

        function test_showsTheSharerOnItsCard() {
            const shown = show()
            compare(TestItems.byKey(shown.page, "peer-name").text, "Ann")
            compare(TestItems.byKey(shown.page, "peer-device-name").text, "desk")
            compare(TestItems.byKey(shown.page, "peer-device-line").text, "Device: thisDevice · Windows")
        }

        // A page that leaves the stack without its cancel button, as when the home page comes back, withdraws.
        function test_leavingTheStackAnyWayEndsTheJoin() {
            const shown = show()
            TestViewer.calls()
            shown.stack.clear(StackView.Immediate)
            compare(TestViewer.calls(), ["stop"])
        }

        function test_closesWithWhatTheUserIsTold_data() {
            return [
                { tag: "control", answer: "control", text: "" },
                { tag: "declined", answer: "declined", text: "The sharer declined the request" },
                { tag: "cancelled elsewhere", answer: "cancelled", text: "" },
                { tag: "broken call", answer: "broken", text: "The request could not be completed. Try again." },
            ]
        }

        function test_closesWithWhatTheUserIsTold(data) {
            const shown = show()
            compare(TestViewer.calls(), ["request Noy"])
            TestViewer.answer(data.answer)
            compare(shown.closed.count, 1)
            compare(shown.closed.signalArguments[0][0], data.text)
        }

        function test_cancelEndsTheJoin() {
            const shown = show()
            TestViewer.calls()
            mouseClick(TestItems.byKey(shown.page, "remote-request-cancel"))
            compare(TestViewer.calls(), ["stop"])
            compare(shown.closed.count, 1)
            compare(shown.closed.signalArguments[0][0], "")
        }
    }
}
