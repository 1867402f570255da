// The QR code of a share's link on white; faded once the code has expired.
import QtQuick
import VarNo

Rectangle {
    id: box
    required property ShareFlow flow
    property real side: 200

    implicitWidth: side
    implicitHeight: side
    color: "white"
    radius: 8

    QrCode {
        objectName: "share-qr"
        anchors.fill: parent
        anchors.margins: 6
        text: box.flow.link
        opacity: box.flow.expired ? 0.15 : 1
        Accessible.ignored: true
    }
}
