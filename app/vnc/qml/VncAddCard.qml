// The card that adds a VNC device: a plus and "Add device" inside an accent border.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Rectangle {
    id: card
    required property VarNoColors colors
    required property ControlLook look
    signal add()

    implicitHeight: Math.max(120, column.implicitHeight + 32)
    radius: 16
    color: hover.hovered ? colors.accentSurface : "transparent"
    border.width: 1.5
    border.color: colors.accent
    Accessible.role: Accessible.Button
    Accessible.name: qsTrId("vncAddDevice")
    Accessible.onPressAction: card.add()

    HoverHandler { id: hover }
    TapHandler { onTapped: card.add() }

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: card.width - 32
        spacing: 4
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "+"
            font.pixelSize: 30
            color: card.colors.accent
        }
        VarNoLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            look: card.look
            textStyle: Metrics.TitleMedium
            color: card.colors.accent
            text: qsTrId("vncAddDevice")
        }
    }
}
