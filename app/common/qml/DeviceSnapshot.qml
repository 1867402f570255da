// A device's last picture, fitted into the width and the given height (its own height when none is given),
// centred on the neutral fill with rounded corners. A picture that cannot be read leaves the fill alone.
import QtQuick
import VarNo

Rectangle {
    id: snapshot
    required property VarNoColors colors
    // The picture's address.
    required property string picture
    // 0: the picture's own height at the available width.
    property real pictureHeight: 0

    implicitHeight: pictureHeight > 0 ? pictureHeight
                    : image.status === Image.Ready && image.implicitWidth > 0
                      ? width * image.implicitHeight / image.implicitWidth : 0
    radius: 12
    color: colors.track
    clip: true
    Accessible.ignored: true

    Image {
        id: image
        objectName: "device-snapshot-picture"
        anchors.fill: parent
        source: snapshot.picture
        fillMode: Image.PreserveAspectFit
        asynchronous: false
        smooth: true
    }
}
