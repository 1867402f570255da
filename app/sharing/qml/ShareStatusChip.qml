// The stage of a share as a small pill: waiting, expired, someone asking, connecting, or the time shared so far.
import QtQuick
import VarNo

StatusChip {
    id: chip
    required property VarNoColors colors
    required property ShareFlow flow

    // An expired code lets nobody in any more: the chip says so rather than that someone is awaited.
    readonly property bool waiting: flow.stage === ShareFlow.Waiting && !flow.expired
    visible: flow.stage !== ShareFlow.Starting && flow.stage !== ShareFlow.Ended
    objectName: "share-status"
    text: waiting ? qsTrId("chipWaiting")
        : flow.stage === ShareFlow.Waiting ? qsTrId("chipExpired")
        : flow.stage === ShareFlow.Deciding ? qsTrId("chipAsking")
        : !flow.connected ? qsTrId("chipConnecting")
        : qsTrId("chipSharing").arg(ShareTexts.duration(flow.sharingTime))
    foreground: waiting ? colors.accentText : colors.warningText
    background: waiting ? colors.accentSoft : colors.warningSoft
}
