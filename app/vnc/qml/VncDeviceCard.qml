// One saved VNC device as a card: a desktop mark, its name, summary and last use, and, where the page allows,
// a star that shows it on the home page. Tapping the card opens it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Rectangle {
    id: card
    required property VarNoColors colors
    required property ControlLook look
    required property string deviceId
    required property string name
    required property string summary
    required property string lastUsed
    required property bool starred
    property bool showStar: false
    signal open()
    signal star()

    objectName: "vnc-device-" + deviceId
    implicitHeight: column.implicitHeight + 32
    radius: 16
    color: tap.hovered ? colors.accentSurface : colors.surface
    border.width: 1
    border.color: colors.line
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.description: summary
    Accessible.onPressAction: card.open()

    HoverHandler { id: tap }
    TapHandler { onTapped: card.open() }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            DesktopMark { colors: card.colors }
            Item { Layout.fillWidth: true }
            VarNoButton {
                objectName: "vnc-star-" + card.deviceId
                visible: card.showStar
                look: card.look
                kind: VarNoButton.Quiet
                contentItem: Label {
                    text: card.starred ? "★" : "☆"
                    font.pixelSize: 22
                    color: card.starred ? "#E3A008" : card.colors.inkMuted
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                ToolTip.visible: hovered
                ToolTip.text: card.starred ? qsTrId("vncUnstar") : qsTrId("vncStar")
                Accessible.name: (card.starred ? qsTrId("vncUnstar") : qsTrId("vncStar")) + ": " + card.name
                onClicked: card.star()
            }
        }
        VarNoLabel {
            Layout.fillWidth: true
            look: card.look
            textStyle: Metrics.TitleMedium
            text: card.name
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
            maximumLineCount: 1
        }
        VarNoLabel {
            Layout.fillWidth: true
            look: card.look
            text: card.summary
        }
        VarNoLabel {
            Layout.fillWidth: true
            look: card.look
            font.pixelSize: 12
            color: card.look.mutedText
            text: card.lastUsed
        }
    }

    component DesktopMark: Rectangle {
        required property VarNoColors colors
        implicitWidth: 40
        implicitHeight: 40
        radius: 10
        color: colors.accentSoft
        Accessible.ignored: true
        Rectangle {
            x: 9
            y: 10
            width: 22
            height: 15
            radius: 2
            color: "transparent"
            border.width: 2
            border.color: parent.colors.accent
        }
        Rectangle { x: 17; y: 25; width: 6; height: 4; color: parent.colors.accent }
        Rectangle { x: 13; y: 29; width: 14; height: 2; radius: 1; color: parent.colors.accent }
    }
}
