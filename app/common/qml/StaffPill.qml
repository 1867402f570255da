// Marks a requester whose staff proof the core accepted.
import QtQuick
import QtQuick.Controls
import VarNo

Rectangle {
    id: pill
    required property VarNoColors colors

    implicitWidth: label.implicitWidth + 20
    implicitHeight: 24
    radius: 12
    color: colors.accentSoft
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Label {
        id: label
        anchors.centerIn: parent
        text: "✓ " + qsTrId("staffPill")
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: pill.colors.accentText
        Accessible.ignored: true
    }
}
