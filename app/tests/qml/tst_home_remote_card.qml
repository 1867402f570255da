// The home page's join field: a code or link that a request took is spent, so the next one typed after that join
// is the whole field; a code that found no sharer stays to be mended.
import QtQuick
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 600
    height: 400

    RemoteCard {
        id: card
        width: 560
        asker: TestHome.asker
        colors: TestTheme.colors
        look: TestTheme.look
    }

    TestCase {
        name: "HomeRemoteCard"
        when: windowShown

        function cleanup() {
            if (TestHome.asker.request)
                TestHome.asker.request.cancel()
            card.target = ""
        }

        function type(text) {
            for (const c of text)
                keyClick(c)
        }

        function test_aCodeTheRequestTookLeavesTheField_data() {
            return [
                { tag: "no sharer has it", found: false, left: "100049143915" },
                { tag: "the request took it", found: true, left: "" },
            ]
        }

        function test_aCodeTheRequestTookLeavesTheField(data) {
            const field = TestItems.byKey(card, "join-target")
            field.forceActiveFocus(Qt.TabFocusReason)
            type("100049143915")
            keyClick(Qt.Key_Return)
            verify(TestHome.asker.busy)
            TestHome.answerJoin(data.found)
            compare(field.text, data.left)
            if (!data.found)
                return
            TestHome.asker.request.cancel()
            tryVerify(() => !TestHome.asker.busy)
            field.forceActiveFocus(Qt.TabFocusReason)
            type("100061766240")
            compare(field.text, "100061766240")
        }
    }
}
