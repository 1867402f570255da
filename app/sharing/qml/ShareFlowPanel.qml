// A running share inside the wide home page's share card: a header with the title, the status and, until the
// share runs, "Cancel sharing"; then the compact body and the actions.
import QtQuick
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: panel
    required property VarNoColors colors
    required property ControlLook look
    required property ShareFlow flow
    signal said(string text)
    signal editName()
    signal wantsView(Item part)

    objectName: "share-panel"
    spacing: 16

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        VarNoLabel {
            look: panel.look
            font.pixelSize: 22
            font.weight: Font.Bold
            text: qsTrId("shareTitle")
            wrapMode: Text.NoWrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        ShareStatusChip {
            colors: panel.colors
            flow: panel.flow
        }
        Item { Layout.fillWidth: true }
        VarNoButton {
            objectName: "share-cancel"
            visible: panel.flow.stage === ShareFlow.Starting || panel.flow.stage === ShareFlow.Waiting
                     || panel.flow.stage === ShareFlow.Deciding
            enabled: !panel.flow.busy
            look: panel.look
            kind: VarNoButton.Quiet
            text: qsTrId("cancelSharing")
            onClicked: panel.flow.stop()
        }
    }
    ShareBody {
        colors: panel.colors
        look: panel.look
        flow: panel.flow
        compact: true
        onSaid: text => panel.said(text)
        onEditName: panel.editName()
        onWantsView: part => panel.wantsView(part)
    }
    ShareActions {
        Layout.fillWidth: true
        look: panel.look
        flow: panel.flow
        compact: true
        onWantsView: part => panel.wantsView(part)
    }
}
