// The remote picture: the main program's video texture in a box of the picture's shape, centred, or a text where
// the program cannot show the picture. While reporting, each new size of the box goes to the session, so that
// the sharer sends no larger pictures than the screen shows.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import VarNo

Item {
    id: view
    required property ViewerServices services
    required property ViewerSession session
    // Width divided by height.
    property real aspectRatio: 0.5625
    property bool reporting: false
    readonly property Item picture: box

    function report() {
        if (view.reporting && box.width > 0 && box.height > 0)
            view.session.pictureLaidOut(Qt.size(box.width, box.height), Screen.devicePixelRatio)
    }

    onReportingChanged: {
        view.session.stopReportingSize()
        report()
    }

    Item {
        id: box
        readonly property bool wider: view.width / Math.max(view.height, 1) > view.aspectRatio
        anchors.centerIn: parent
        width: wider ? view.height * view.aspectRatio : view.width
        height: wider ? view.height : view.width / view.aspectRatio
        onWidthChanged: view.report()
        onHeightChanged: view.report()

        ExternalTexture {
            anchors.fill: parent
            visible: view.services.pictureAvailable
            registrar: view.services.textures
            textureId: view.services.textureId
        }
    }

    Label {
        anchors.centerIn: parent
        width: Math.min(view.width - 32, 420)
        visible: !view.services.pictureAvailable
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "white"
        font: Metrics.font(Metrics.BodyMedium)
        text: qsTrId("viewerNoPicturePlatform")
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
