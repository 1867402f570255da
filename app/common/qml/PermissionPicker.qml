// What the requester may do: view only or control, two cards announced as one exclusive choice.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

GridLayout {
    id: picker
    required property VarNoColors colors
    required property ControlLook look
    required property bool control
    property bool sideBySide: false
    signal chosen(bool control)

    columns: sideBySide ? 2 : 1
    columnSpacing: 10
    rowSpacing: 10
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTrId("mayDo")

    Repeater {
        model: [
            { key: "permission-view-only", control: false, title: qsTrId("viewOnly"), description: qsTrId("viewOnlyHelp") },
            { key: "permission-control", control: true, title: qsTrId("canControl"), description: qsTrId("canControlHelp") },
        ]
        delegate: Rectangle {
            id: choice
            required property var modelData
            readonly property bool selected: modelData.control === picker.control

            Layout.fillWidth: true
            Layout.preferredWidth: picker.sideBySide ? (picker.width - picker.columnSpacing) / 2 : picker.width
            Layout.fillHeight: picker.sideBySide
            implicitHeight: row.implicitHeight + 32
            radius: 16
            color: selected ? picker.colors.accentSoft : picker.colors.surface
            border.width: selected ? 2 : 1
            border.color: selected ? picker.colors.accent : picker.colors.line
            Behavior on color { ColorAnimation { duration: 200 } }
            Behavior on border.color { ColorAnimation { duration: 200 } }
            objectName: modelData.key

            Accessible.role: Accessible.RadioButton
            Accessible.name: modelData.title
            Accessible.description: modelData.description
            Accessible.checkable: true
            Accessible.checked: selected
            Accessible.focusable: true
            Accessible.onPressAction: picker.chosen(choice.modelData.control)
            Accessible.onToggleAction: picker.chosen(choice.modelData.control)

            TapHandler { onTapped: picker.chosen(choice.modelData.control) }

            RowLayout {
                id: row
                x: 16
                y: 16
                width: choice.width - 32
                spacing: 12
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    width: 22
                    height: 22
                    radius: 11
                    color: choice.selected ? picker.colors.accentDeep : picker.colors.surface
                    border.width: choice.selected ? 0 : 2
                    border.color: picker.colors.lineStrong
                    Rectangle {
                        anchors.centerIn: parent
                        visible: choice.selected
                        width: 8
                        height: 8
                        radius: 4
                        color: "white"
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    VarNoLabel {
                        Layout.fillWidth: true
                        look: picker.look
                        textStyle: Metrics.TitleMedium
                        text: choice.modelData.title
                        Accessible.ignored: true
                    }
                    VarNoLabel {
                        Layout.fillWidth: true
                        look: picker.look
                        textStyle: Metrics.BodySmall
                        text: choice.modelData.description
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
