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

    // The title, the status and "Cancel sharing" stand in one row where they fit the card; on a narrower card the
    // status goes under the title, so that nothing reaches past the card's edge.
    GridLayout {
        id: header
        readonly property bool oneRow: title.implicitWidth + status.implicitWidth
                                       + (cancel.visible ? cancel.implicitWidth + columnSpacing : 0)
                                       + 2 * columnSpacing <= panel.width
        Layout.fillWidth: true
        columnSpacing: 12
        rowSpacing: 8
        VarNoLabel {
            id: title
            Layout.row: 0
            Layout.column: 0
            look: panel.look
            font.pixelSize: 22
            font.weight: Font.Bold
            text: qsTrId("shareTitle")
            wrapMode: Text.NoWrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        ShareStatusChip {
            id: status
            Layout.row: header.oneRow ? 0 : 1
            Layout.column: header.oneRow ? 1 : 0
            colors: panel.colors
            flow: panel.flow
        }
        Item {
            Layout.row: 0
            Layout.column: 2
            Layout.fillWidth: true
        }
        VarNoButton {
            id: cancel
            Layout.row: 0
            Layout.column: 3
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
