// A waiting state: the animated loading mark beside its text, announced as an animation named by the text.
import QtQuick
import QtQuick.Layouts
import VarNo

Rectangle {
    id: card
    required property VarNoColors colors
    required property ControlLook look
    required property string text
    property int kind: LoadingMark.Working

    implicitHeight: row.implicitHeight + 40
    radius: 18
    color: colors.surface
    border.width: 1
    border.color: colors.line
    Accessible.role: Accessible.Animation
    Accessible.name: text

    RowLayout {
        id: row
        x: 20
        y: 20
        width: card.width - 40
        spacing: 16
        LoadingMark {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            kind: card.kind
            Accessible.ignored: true
        }
        VarNoLabel {
            Layout.fillWidth: true
            look: card.look
            text: card.text
            Accessible.ignored: true
        }
    }
}
