// A caption over a row of equal segments, the current one raised; a tap reports its value, also when it is the
// current one.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: segments
    required property string label
    required property var value
    // [{value, text, key}]
    required property var options

    signal changed(var value)

    spacing: 8

    Text {
        text: segments.label
        color: "#9aa0aa"
        font.pixelSize: 13
        font.weight: Font.DemiBold
        textFormat: Text.PlainText
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.bottomMargin: 14
        implicitHeight: 42 + 8
        radius: 12
        color: "#1b1e24"

        Row {
            anchors.fill: parent
            anchors.margins: 4

            Repeater {
                model: segments.options
                delegate: AbstractButton {
                    id: segment
                    required property var modelData
                    readonly property bool current: modelData.value === segments.value
                    width: parent.width / segments.options.length
                    height: 42
                    objectName: modelData.key
                    checkable: false
                    focusPolicy: Qt.TabFocus
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: modelData.text
                    Accessible.checkable: true
                    Accessible.checked: current
                    Accessible.onPressAction: clicked()
                    onClicked: segments.changed(modelData.value)

                    background: Rectangle {
                        radius: 9
                        color: segment.current ? "#3a3f4b" : "transparent"
                        border.width: segment.visualFocus ? 2 : 0
                        border.color: "white"
                    }
                    contentItem: Text {
                        text: segment.modelData.text
                        color: "white"
                        font.pixelSize: 14
                        font.bold: segment.current
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
