// The frame of every full page: a title row, an optional subtitle, the body and the actions. Wide (720 and more)
// the body sits in a card of at most the widest content width with the actions after it; narrow, or wide where
// the card with its actions would run below the window, the actions stand fixed below the scrolling body, so that
// what the person presses next is always in view.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Rectangle {
    id: frame
    required property VarNoColors colors
    required property ControlLook look
    required property string title
    property string subtitle: ""
    property bool backButton: false
    property real widest: 560
    property bool card: true
    default property alias body: bodyColumn.data
    property alias actions: actionColumn.data
    signal backRequested()

    readonly property bool wide: PageKit.isWide(width)
    readonly property real margin: PageKit.margin(width, widest)
    readonly property bool hasActions: actionColumn.visibleChildren.length > 0
    // Measured from the parts that stay where they are, whichever place the actions take.
    readonly property real bodyHeight: 24 + titleRow.implicitHeight
                                       + (subtitleLabel.visible ? content.spacing + subtitleLabel.implicitHeight : 0)
                                       + content.spacing + 2 * cardBox.padding + bodyColumn.implicitHeight + 24
    readonly property bool actionsBelow: !wide || (hasActions && bodyHeight + 16 + actionColumn.implicitHeight > height)

    color: colors.page

    // Keeps a part that asks to be seen in view while the page settles around it.
    function bringIntoView(part) { scroller.bringIntoView(part, PageScroller.Asked) }

    PageScroller {
        id: scroller
        objectName: "page-scroller"
        anchors.fill: parent
        anchors.bottomMargin: frame.actionsBelow ? actionArea.height : 0
        contentHeight: content.implicitHeight + 48

        ColumnLayout {
            id: content
            x: frame.margin
            y: 24
            width: frame.width - 2 * frame.margin
            spacing: 16

            // Back and the title placed by hand: a row layout that measured the wrapped title at a passing width
            // while the window narrowed kept Back where that measure put it, down on the content.
            Item {
                id: titleRow
                Layout.fillWidth: true
                implicitHeight: Math.max(back.visible ? back.implicitHeight : 0, titleLabel.implicitHeight)
                VarNoButton {
                    id: back
                    objectName: "page-back"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: frame.backButton
                    look: frame.look
                    kind: VarNoButton.Quiet
                    text: "←"
                    ToolTip.visible: hovered
                    ToolTip.text: qsTrId("back")
                    Accessible.name: qsTrId("back")
                    onClicked: frame.backRequested()
                }
                VarNoLabel {
                    id: titleLabel
                    objectName: "page-title"
                    anchors.verticalCenter: parent.verticalCenter
                    x: back.visible ? back.width + 8 : 0
                    width: titleRow.width - x
                    look: frame.look
                    textStyle: Metrics.HeadlineSmall
                    text: frame.title
                    Accessible.role: Accessible.Heading
                    Accessible.name: frame.title
                }
            }
            VarNoLabel {
                id: subtitleLabel
                Layout.fillWidth: true
                visible: frame.subtitle !== ""
                look: frame.look
                textStyle: Metrics.BodySmall
                text: frame.subtitle
            }
            Rectangle {
                id: cardBox
                objectName: frame.wide && frame.card ? "page-card" : ""
                Layout.fillWidth: true
                implicitHeight: inner.implicitHeight + 2 * padding
                readonly property real padding: frame.wide && frame.card ? 24 : 0
                radius: 18
                color: frame.wide && frame.card ? frame.colors.surface : "transparent"
                border.width: frame.wide && frame.card ? 1 : 0
                border.color: frame.colors.line

                ColumnLayout {
                    id: inner
                    x: cardBox.padding
                    y: cardBox.padding
                    width: cardBox.width - 2 * cardBox.padding
                    spacing: 0
                    ColumnLayout {
                        id: bodyColumn
                        Layout.fillWidth: true
                        Layout.bottomMargin: !frame.actionsBelow && frame.hasActions ? 16 : 0
                        spacing: 16
                    }
                    // Both places of the actions stay visible, empty while unused: the actions' own visibility,
                    // which decides whether there are any, must not hang on where they stand.
                    Item {
                        id: wideActionSlot
                        Layout.fillWidth: true
                        implicitHeight: !frame.actionsBelow && frame.hasActions ? actionColumn.implicitHeight : 0
                    }
                }
            }
        }
    }

    Rectangle {
        id: actionArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: frame.actionsBelow && frame.hasActions ? actionColumn.implicitHeight + 32 : 0
        color: frame.colors.page
        Rectangle { visible: actionArea.height > 0; width: parent.width; height: 1; color: frame.colors.line }
    }

    // The actions, one under the other at full width: in the card, or fixed at the bottom.
    ColumnLayout {
        id: actionColumn
        parent: frame.actionsBelow ? actionArea : wideActionSlot
        x: frame.actionsBelow ? frame.margin : 0
        y: frame.actionsBelow ? 16 : 0
        width: frame.actionsBelow ? frame.width - 2 * frame.margin : wideActionSlot.width
        spacing: 10
    }
}
