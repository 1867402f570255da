// What the requester may do: view only or control, two cards announced as one exclusive choice. Tab reaches each
// card, the arrow keys choose (the focus follows) and Space chooses the card in focus.
import QtQuick
import VarNo

// The cards are placed by bindings rather than by a grid layout: a card's height follows its wrapped texts, which
// change with the width the card is given, and a grid layout that gives a card its width keeps the height the
// card had before.
Item {
    id: picker
    required property VarNoColors colors
    required property ControlLook look
    required property bool control
    property bool sideBySide: false
    readonly property real spacing: 10
    readonly property real cardWidth: sideBySide ? (width - spacing) / 2 : width
    readonly property real rowHeight: Math.max(viewOnly.implicitHeight, canControl.implicitHeight)
    signal chosen(bool control)

    implicitHeight: sideBySide ? rowHeight : viewOnly.implicitHeight + spacing + canControl.implicitHeight
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTrId("mayDo")

    Choice {
        id: viewOnly
        objectName: "permission-view-only"
        width: picker.cardWidth
        height: picker.sideBySide ? picker.rowHeight : implicitHeight
        colors: picker.colors
        look: picker.look
        selected: !picker.control
        title: qsTrId("viewOnly")
        description: qsTrId("viewOnlyHelp")
        onPicked: picker.chosen(false)
        onStepped: forward => picker.step(forward)
    }
    Choice {
        id: canControl
        objectName: "permission-control"
        x: picker.sideBySide ? picker.cardWidth + picker.spacing : 0
        y: picker.sideBySide ? 0 : viewOnly.height + picker.spacing
        width: picker.cardWidth
        height: picker.sideBySide ? picker.rowHeight : implicitHeight
        colors: picker.colors
        look: picker.look
        selected: picker.control
        title: qsTrId("canControl")
        description: qsTrId("canControlHelp")
        onPicked: picker.chosen(true)
        onStepped: forward => picker.step(forward)
    }

    // The arrow keys choose the card they lead to; the focus follows the choice.
    function step(forward) {
        const next = forward ? canControl : viewOnly
        picker.chosen(forward)
        next.forceActiveFocus(Qt.TabFocusReason)
    }

    component Choice: Rectangle {
        id: choice
        required property VarNoColors colors
        required property ControlLook look
        required property bool selected
        required property string title
        required property string description
        signal picked()
        // An arrow key: towards "can control" or back towards "view only".
        signal stepped(bool forward)

        implicitHeight: row.implicitHeight + 32
        activeFocusOnTab: true
        Keys.onSpacePressed: choice.picked()
        Keys.onLeftPressed: choice.stepped(false)
        Keys.onUpPressed: choice.stepped(false)
        Keys.onRightPressed: choice.stepped(true)
        Keys.onDownPressed: choice.stepped(true)
        radius: 16
        color: selected ? choice.colors.accentSoft : choice.colors.surface
        border.width: selected ? 2 : 1
        border.color: selected ? choice.colors.accent : choice.colors.line
        Behavior on color { ColorAnimation { duration: 200 } }
        Behavior on border.color { ColorAnimation { duration: 200 } }

        Accessible.role: Accessible.RadioButton
        Accessible.name: title
        Accessible.description: description
        Accessible.checkable: true
        Accessible.checked: selected
        Accessible.focusable: true
        Accessible.onPressAction: choice.picked()
        Accessible.onToggleAction: choice.picked()

        TapHandler { onTapped: choice.picked() }

        Rectangle {
            objectName: "permission-focus"
            anchors.fill: parent
            anchors.margins: -4
            radius: choice.radius + 4
            color: "transparent"
            border.width: 2
            border.color: choice.colors.accent
            visible: choice.activeFocus
        }

        Item {
            id: row
            x: 16
            y: 16
            width: choice.width - 32
            implicitHeight: Math.max(mark.height, texts.implicitHeight)
            Rectangle {
                id: mark
                width: 22
                height: 22
                radius: 11
                color: choice.selected ? choice.colors.accentDeep : choice.colors.surface
                border.width: choice.selected ? 0 : 2
                border.color: choice.colors.lineStrong
                Rectangle {
                    anchors.centerIn: parent
                    visible: choice.selected
                    width: 8
                    height: 8
                    radius: 4
                    color: "white"
                }
            }
            Column {
                id: texts
                objectName: "permission-texts"
                x: mark.width + 12
                width: row.width - x
                spacing: 4
                VarNoLabel {
                    width: texts.width
                    look: choice.look
                    textStyle: Metrics.TitleMedium
                    text: choice.title
                    Accessible.ignored: true
                }
                VarNoLabel {
                    width: texts.width
                    look: choice.look
                    textStyle: Metrics.BodySmall
                    text: choice.description
                    Accessible.ignored: true
                }
            }
        }
    }
}
