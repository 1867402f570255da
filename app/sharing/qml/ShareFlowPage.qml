// A running share as a full page, pushed by the narrow home page. It cannot be left until the share has ended;
// then it closes itself.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

PageFrame {
    id: page
    required property ShareFlow flow
    signal said(string text)
    signal editName()
    signal ended()

    objectName: "share-page"
    title: qsTrId("shareTitle")
    widest: 560

    Connections {
        target: page.flow
        function onChanged() {
            if (page.flow.stage === ShareFlow.Ended)
                page.ended()
        }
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
    }
}
