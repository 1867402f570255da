// A running share as a full page, pushed by the narrow home page. It cannot be left until the share has ended;
// then it closes itself: at once when it is on top, else as soon as the pages over it have gone, so that it is
// never seen ended. (Qt 6.4's StackView cannot take a page out from under another.)
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

PageFrame {
    id: page
    required property ShareFlow flow
    signal said(string text)
    signal editName()

    objectName: "share-page"
    title: qsTrId("shareTitle")
    widest: 560

    function leaveWhenEnded() {
        if (page.flow.stage === ShareFlow.Ended && page.StackView.view && page.StackView.status === StackView.Active)
            page.StackView.view.pop()
    }

    Connections {
        target: page.flow
        function onChanged() { page.leaveWhenEnded() }
    }
    // The stack is still completing the move that uncovered the page: it leaves on the next turn of the loop.
    StackView.onActivated: leaveLater.start()
    Timer {
        id: leaveLater
        interval: 0
        onTriggered: page.leaveWhenEnded()
    }

    ShareStatusChip {
        Layout.maximumWidth: parent.width
        colors: page.colors
        flow: page.flow
    }
    ShareBody {
        colors: page.colors
        look: page.look
        flow: page.flow
        onSaid: text => page.said(text)
        onEditName: page.editName()
        onWantsView: part => page.bringIntoView(part)
    }

    actions: ShareActions {
        Layout.fillWidth: true
        look: page.look
        flow: page.flow
        onWantsView: part => page.bringIntoView(part)
    }
}
