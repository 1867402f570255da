// The buttons under a share's body: cancel while it starts and waits (page only), the decision while someone
// asks, stop while sharing.
import QtQuick
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: actions
    required property ControlLook look
    required property ShareFlow flow
    property bool compact: false
    // The decision came up: the page around scrolls it into view.
    signal wantsView(Item part)

    spacing: 10
    visible: flow.stage === ShareFlow.Deciding || flow.stage === ShareFlow.Sharing
             || (!compact && (flow.stage === ShareFlow.Starting || flow.stage === ShareFlow.Waiting))

    VarNoButton {
        // The panel has its own in its header.
        objectName: actions.compact ? "" : "share-cancel"
        Layout.fillWidth: true
        visible: !actions.compact
                 && (actions.flow.stage === ShareFlow.Starting || actions.flow.stage === ShareFlow.Waiting)
        look: actions.look
        kind: VarNoButton.Quiet
        text: qsTrId("cancelSharing")
        onClicked: actions.flow.stop()
    }
    RowLayout {
        id: decision
        objectName: "share-decision"
        Layout.fillWidth: true
        visible: actions.flow.stage === ShareFlow.Deciding
        spacing: 10
        // It asks once as it shows: the page keeps it in view while the cards around settle, until the user
        // scrolls or moves the focus.
        onVisibleChanged: if (visible) actions.wantsView(decision)
        VarNoButton {
            objectName: "share-decline"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            look: actions.look
            kind: VarNoButton.Outlined
            text: qsTrId("decline")
            enabled: !actions.flow.busy
            onClicked: actions.flow.reject()
        }
        VarNoButton {
            objectName: "share-approve"
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            look: actions.look
            text: actions.flow.control ? qsTrId("approveControl") : qsTrId("approveView")
            enabled: !actions.flow.busy
            onClicked: actions.flow.approve()
        }
    }
    VarNoButton {
        objectName: "share-stop"
        Layout.fillWidth: true
        visible: actions.flow.stage === ShareFlow.Sharing
        look: actions.look
        kind: VarNoButton.Stop
        text: "■  " + qsTrId("stopSharing")
        Accessible.name: qsTrId("stopSharing")
        onClicked: actions.flow.stop()
    }
}
