// How long the code and link still work, counting down each second; "Expired" once they no longer do.
import QtQuick
import QtQuick.Controls
import VarNo

Label {
    id: line
    required property VarNoColors colors
    required property ShareFlow flow

    objectName: flow.expired ? "share-expired" : "share-expiry"
    wrapMode: Text.Wrap
    font.pixelSize: 14
    font.weight: flow.expired ? Font.DemiBold : Font.Normal
    color: flow.expired ? colors.warningText : colors.inkSoft
    text: !flow.hasExpiry ? qsTrId("shareWorksOnce")
        : flow.expired ? qsTrId("shareExpired")
        : qsTrId("shareExpiresIn").arg(ShareTexts.duration(flow.timeLeft))
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
