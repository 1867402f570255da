// The small round mark beside a device's name: green while it is online, faint while it is not.
import QtQuick
import VarNo

Rectangle {
    required property bool online
    required property VarNoColors colors

    implicitWidth: 8
    implicitHeight: 8
    radius: 4
    color: online ? colors.successText : colors.inkFaint
    Accessible.ignored: true
}
