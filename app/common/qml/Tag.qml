// A short word in a rounded pill of the accent colour, beside a device's status.
import QtQuick
import VarNo

Rectangle {
    id: tag
    required property string text
    required property ControlLook look
    required property VarNoColors colors

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: colors.accentSoft

    VarNoLabel {
        id: label
        anchors.centerIn: parent
        look: tag.look
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: tag.colors.accentText
        text: tag.text
    }
}
