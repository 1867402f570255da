// The code to read out, in groups, which can be selected with the mouse; a working mark until it comes, or a way
// to ask again when that failed.
import QtQuick
import QtQuick.Controls
import VarNo

Item {
    id: line
    required property VarNoColors colors
    required property ControlLook look
    required property ShareFlow flow
    property int size: 28

    implicitWidth: Math.max(code.implicitWidth, again.implicitWidth, working.width)
    implicitHeight: code.visible ? code.implicitHeight : again.visible ? again.implicitHeight : working.height

    TextEdit {
        id: code
        objectName: "share-code"
        visible: line.flow.code !== ""
        text: ShareTexts.code(line.flow.code)
        textFormat: Text.PlainText
        readOnly: true
        selectByMouse: true
        font.pixelSize: line.size
        font.weight: Font.Bold
        font.letterSpacing: 2
        color: line.colors.ink
        selectionColor: line.colors.accentSoft
        selectedTextColor: line.colors.ink
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    LoadingMark {
        id: working
        visible: line.flow.code === "" && !line.flow.codeFailed
        width: 28
        height: 28
        kind: LoadingMark.Working
        Accessible.role: Accessible.Animation
        Accessible.name: qsTrId("shareStarting")
    }
    VarNoButton {
        id: again
        objectName: "share-code-again"
        visible: line.flow.code === "" && line.flow.codeFailed
        look: line.look
        kind: VarNoButton.Quiet
        text: qsTrId("shareCodeAgain")
        onClicked: line.flow.requestCodeAgain()
    }
}
