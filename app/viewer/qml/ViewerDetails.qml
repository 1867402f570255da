// The details of the More panel: fitted or original picture, window sizes that give the remote picture an exact
// size, full screen, the session's facts, and the notice when administrator windows are out of reach.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: details
    required property FloatingToolsModel model
    required property VarNoColors colors
    required property bool originalSize
    required property int pictureWidth
    required property int pictureHeight
    required property bool fullScreen
    // Labels and values of the session's facts, one after the other.
    required property list<string> facts
    property string adminNotice: ""

    signal originalChosen(bool on)
    signal sizeChosen(int width, int height)
    signal fullScreenChosen(bool on)

    spacing: 0

    ViewerSegments {
        Layout.fillWidth: true
        label: qsTrId("viewerPicture")
        value: details.originalSize
        options: [
            { value: false, text: qsTrId("viewerPictureFit"), key: "viewer-fit" },
            { value: true, text: qsTrId("viewerPictureOriginal"), key: "viewer-original" },
        ]
        onChanged: on => details.originalChosen(on)
    }
    Text {
        visible: details.pictureWidth !== 0
        text: qsTrId("viewerWindowSize")
        color: "#9aa0aa"
        font.pixelSize: 13
        font.weight: Font.DemiBold
        bottomPadding: 8
    }
    Flow {
        Layout.fillWidth: true
        Layout.preferredHeight: childrenRect.height
        Layout.bottomMargin: 14
        visible: details.pictureWidth !== 0
        spacing: 8

        Repeater {
            model: details.model.sizeChips(details.pictureWidth, details.pictureHeight)
            delegate: SizeChip {
                required property var modelData
                objectName: "viewer-size-" + modelData.width + "x" + modelData.height
                label: modelData.label
                marked: modelData.marked
                selected: false
                onClicked: details.sizeChosen(modelData.width, modelData.height)
            }
        }
        SizeChip {
            objectName: "viewer-full-screen"
            label: qsTrId("viewerFullScreen")
            marked: false
            selected: details.fullScreen
            onClicked: details.fullScreenChosen(!details.fullScreen)
        }
    }
    ViewerInfoRows {
        Layout.fillWidth: true
        rows: details.facts
    }
    Text {
        Layout.fillWidth: true
        Layout.topMargin: 12
        visible: details.adminNotice !== ""
        text: details.adminNotice
        color: "#fbbf24"
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }

    component SizeChip: AbstractButton {
        id: chip
        required property string label
        required property bool marked
        required property bool selected
        implicitHeight: 34
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        horizontalPadding: 12
        focusPolicy: Qt.TabFocus
        Accessible.role: Accessible.Button
        Accessible.name: marked ? label + ", " + qsTrId("viewerRemoteScreen") : label
        Accessible.checkable: selected
        Accessible.checked: selected
        Accessible.onPressAction: clicked()
        background: Rectangle {
            radius: 17
            color: chip.selected ? details.colors.accent : (chip.down ? "#3a3f4b" : "#2a2e37")
            border.color: chip.visualFocus ? "white" : "#4b505b"
            border.width: chip.visualFocus ? 2 : 1
        }
        contentItem: Row {
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.label
                color: "white"
                font.pixelSize: 13
                textFormat: Text.PlainText
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: chip.marked
                text: "▭"
                color: "#c4c8cf"
                font.pixelSize: 13
                ToolTip.text: qsTrId("viewerRemoteScreen")
                HoverHandler { onHoveredChanged: parent.ToolTip.visible = hovered }
            }
        }
    }
}
