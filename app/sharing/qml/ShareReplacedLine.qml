// Why the code changed by itself: the last one was used by a request that did not lead to a session.
import QtQuick
import QtQuick.Controls
import VarNo

Label {
    id: line
    required property VarNoColors colors
    required property ShareFlow flow

    objectName: "share-code-replaced"
    visible: flow.usedCodeReplaced
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    font.pixelSize: 14
    color: colors.inkSoft
    text: qsTrId("shareCodeReplaced")
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
