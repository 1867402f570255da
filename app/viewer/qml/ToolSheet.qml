// The floating tools as a bottom sheet: the status with its clock, every tool in a grid, the details, and "End
// remote"; side by side in landscape.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Drawer {
    id: sheet
    required property VarNoColors colors
    required property ViewerToolList toolList
    required property string title
    required property int control
    required property string time
    required property Component details

    signal chosen(string key)
    signal end()

    readonly property bool landscape: (parent ? parent.width : 0) > (parent ? parent.height : 0)

    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: Math.min(content.implicitHeight + 40, (parent ? parent.height : 0) * 0.9)
    dim: true
    background: Rectangle {
        color: "#121418"
        radius: 20
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 20; color: parent.color }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 20
        contentHeight: content.implicitHeight
        clip: true

        ColumnLayout {
            id: content
            width: parent.width
            spacing: 14

            Rectangle { Layout.alignment: Qt.AlignHCenter; width: 36; height: 4; radius: 2; color: "#5b606b" }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Rectangle { width: 8; height: 8; radius: 4; color: "#22c55e" }
                VarNoText {
                    Layout.fillWidth: true
                    text: sheet.title
                    color: "white"
                    font.bold: true
                    font.pixelSize: 16
                    elide: Text.ElideRight
                }
                Text {
                    visible: sheet.control >= 0
                    text: sheet.control === 1 ? qsTrId("viewerCanControl") : qsTrId("viewerViewOnly")
                    color: "white"
                    font.pixelSize: 12
                }
                Text { text: sheet.time; color: "#c4c8cf"; font.pixelSize: 13 }
            }
            GridLayout {
                Layout.fillWidth: true
                columns: sheet.landscape ? 2 : 1
                columnSpacing: 16
                rowSpacing: 14

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    spacing: 14
                    ToolGrid {
                        Layout.fillWidth: true
                        colors: sheet.colors
                        tools: sheet.toolList
                        onChosen: key => sheet.chosen(key)
                    }
                    Loader {
                        Layout.fillWidth: true
                        active: !sheet.landscape && sheet.details !== null
                        sourceComponent: sheet.details
                    }
                    Button {
                        id: endButton
                        Layout.fillWidth: true
                        implicitHeight: 52
                        text: qsTrId("viewerEndRemote")
                        // The software renderer cannot draw the style's shadow, and would lose the button with it.
                        background.layer.enabled: endButton.enabled && endButton.GraphicsInfo.api !== GraphicsInfo.Software
                        palette.button: "#dc2626"
                        palette.buttonText: "white"
                        Accessible.onPressAction: clicked()
                        onClicked: sheet.end()
                    }
                }
                Loader {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    active: sheet.landscape && sheet.details !== null
                    visible: active
                    sourceComponent: sheet.details
                }
            }
        }
    }
}
