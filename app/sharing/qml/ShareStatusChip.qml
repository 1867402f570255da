// The stage of a share as a small pill: waiting, someone asking, connecting, or the time shared so far.
import QtQuick
import VarNo

StatusChip {
    id: chip
    required property VarNoColors colors
    required property ShareFlow flow

    readonly property bool waiting: flow.stage === ShareFlow.Waiting
    visible: flow.stage !== ShareFlow.Starting && flow.stage !== ShareFlow.Ended
    objectName: "share-status"
    text: flow.stage === ShareFlow.Waiting ? qsTrId("chipWaiting")
        : flow.stage === ShareFlow.Deciding ? qsTrId("chipAsking")
        : !flow.connected ? qsTrId("chipConnecting")
        : qsTrId("chipSharing").arg(ShareTexts.duration(flow.sharingTime))
    foreground: waiting ? colors.accentText : colors.warningText
    background: waiting ? colors.accentSoft : colors.warningSoft
}
