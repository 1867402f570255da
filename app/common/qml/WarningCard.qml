// A warning in the warning colours.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Rectangle {
    id: card
    required property VarNoColors colors
    required property string text

    implicitHeight: row.implicitHeight + 28
    radius: 14
    color: colors.warningCard
    border.width: 1
    border.color: colors.warningCardLine
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    RowLayout {
        id: row
        x: 14
        y: 14
        width: card.width - 28
        spacing: 10
        Label {
            Layout.alignment: Qt.AlignTop
            text: "⚠"
            font.pixelSize: 18
            color: card.colors.warning
            Accessible.ignored: true
        }
        Label {
            Layout.fillWidth: true
            text: card.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Metrics.font(Metrics.BodyMedium)
            color: card.colors.warningCardText
            Accessible.ignored: true
        }
    }
}
