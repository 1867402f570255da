// The session's tools over the remote picture: a circle that can be dragged and snaps to the nearer side edge,
// and a narrow bar beside it with the session clock, the bar's tools, "More" (the other tools and the details)
// and "End remote". The circle's place is read once, when the tools are made, and stored after every drop.
// A click on a tool leaves the keyboard where it was; Tab reaches the circle, the bar and the panel once the
// window has the keys, and over a remote that takes them the circle's help names the combination that gives
// them to the tools.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import VarNo

Item {
    id: tools
    required property FloatingToolsModel model
    required property ViewerToolList toolList
    required property VarNoColors colors
    // The remote's name; "can control" 1, "view only" 0, or -1 where there is no such notion; when the screen
    // started, in milliseconds since the epoch.
    required property string title
    required property int control
    required property double startedAt
    // The More panel's details, or none.
    property Component details: null
    // A bottom sheet instead of the bar.
    property bool useSheet: false
    // The height at the bottom that the More panel leaves free, for cards that sit there (the file transfer).
    property real clearBelow: 0
    // The remote under the tools takes the keyboard while it has the focus.
    property bool remoteTakesKeys: false

    // `byKeys`: the tool had the keyboard focus when it was chosen, so the keyboard is with the tools.
    signal toolChosen(string key, bool byKeys)
    signal endRequested()
    // The closed circle was tapped, before anything opens.
    signal opening()

    property bool onRight: true
    property double heightFraction: 0.62
    property bool open: false
    property bool moreOpen: false
    property bool dragging: false
    property point dragAt: Qt.point(0, 0)
    property bool settling: false

    readonly property size area: Qt.size(width, height)
    readonly property point restAt: model.rest(onRight, heightFraction, area)
    readonly property string time: model.sessionTime(startedAt, model.now)
    readonly property string status: model.statusText(title, control, startedAt, model.now)
    readonly property string help: remoteTakesKeys ? status + "\n" + qsTrId("viewerKeysHelp") : status
    readonly property bool moreOffered: details !== null || toolList.onBarCount < toolList.count
    readonly property rect barPlace: model.bar(restAt, onRight, toolList.onBarCount + (moreOffered ? 1 : 0), area)

    function close() {
        open = false
        moreOpen = false
    }
    function use(key, byKeys) {
        close()
        toolChosen(key, byKeys)
    }
    function tapCircle() {
        if (open) return close()
        opening()
        if (useSheet) sheet.open()
        else open = true
    }
    // The keys came from the remote: the bar opens with the focus on its first control.
    function takeKeys() {
        open = true
        bar.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
    }
    // The keys are in the tools or in one of `others`, the places the screen offers beside them (the special keys,
    // a strip): the combination gives them back to the remote from there, and opens the tools from anywhere else.
    function keysWithin(others) {
        for (let item = tools.Window.activeFocusItem; item; item = item.parent)
            if (item === tools || others.indexOf(item) >= 0)
                return true
        return false
    }
    // The circle takes the focus from a bar that folds while it has it.
    function closeToCircle() {
        close()
        circle.forceActiveFocus(Qt.TabFocusReason)
    }

    Component.onCompleted: {
        onRight = model.storedOnRight()
        heightFraction = model.storedHeight()
        model.holdClock(true)
    }
    Component.onDestruction: model.holdClock(false)

    AbstractButton {
        id: circle
        objectName: "viewer-circle"
        // First in the order of Tab and drawn over the bar and the panel.
        z: 1
        focusPolicy: Qt.TabFocus
        width: 56
        height: 56
        x: tools.dragging ? tools.dragAt.x : tools.restAt.x
        y: tools.dragging ? tools.dragAt.y : tools.restAt.y
        Accessible.role: Accessible.Button
        Accessible.name: tools.open ? qsTrId("viewerFoldTools") : qsTrId("viewerTools")
        Accessible.description: tools.help
        Accessible.onPressAction: clicked()
        VarNoToolTip {
            visible: circle.hovered && !tools.open && !tools.useSheet && !tools.dragging
            delay: 300
            text: tools.help
        }
        onClicked: tools.tapCircle()

        Behavior on x {
            enabled: tools.settling
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic; onRunningChanged: if (!running) tools.settling = false }
        }
        Behavior on y {
            enabled: tools.settling
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }

        DragHandler {
            target: null
            property point from
            onActiveChanged: {
                if (active) {
                    from = Qt.point(circle.x, circle.y)
                    tools.dragAt = from
                    tools.dragging = true
                    return
                }
                if (!tools.dragging) return
                const snapped = tools.model.drop(tools.dragAt, tools.area, tools.heightFraction)
                tools.settling = true
                tools.dragging = false
                tools.onRight = snapped.onRight
                tools.heightFraction = snapped.heightFraction
            }
            onTranslationChanged: if (active) tools.dragAt = tools.model.dragged(from, Qt.point(translation.x, translation.y), tools.area)
        }

        background: Rectangle {
            radius: 28
            color: tools.open ? Qt.darker(tools.colors.accent, 1.3) : tools.colors.accent
            border.width: 3
            border.color: "white"
            FocusRing {
                shown: circle.visualFocus
            }
        }
        contentItem: Item {
            VarNoLogo {
                anchors.centerIn: parent
                width: 26
                height: 26
            }
            Rectangle {
                x: 41; y: 3; width: 11; height: 11; radius: 6
                color: "#22c55e"
                border.color: "white"
                border.width: 2
            }
            Rectangle {
                objectName: "viewer-circle-attention"
                visible: !tools.open && tools.toolList.anyFlagged
                x: 3; y: 41; width: 11; height: 11; radius: 6
                color: "#f59e0b"
                border.color: "white"
                border.width: 2
            }
        }
    }

    // A press outside the open bar folds it and goes on to what lies under it: a click on the remote picture
    // reaches the remote, which takes the keys with it.
    MouseArea {
        anchors.fill: parent
        visible: tools.open
        onPressed: mouse => {
            tools.close()
            mouse.accepted = false
        }
    }

    Rectangle {
        id: bar
        objectName: "viewer-bar"
        visible: tools.open
        x: tools.barPlace.x
        y: tools.barPlace.y
        width: 64
        height: Math.min(barColumn.implicitHeight + 16, tools.barPlace.height)
        radius: 32
        color: "#e61b1e24"
        border.color: "#3a3f4b"

        WheelStop {}

        Flickable {
            anchors.fill: parent
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            contentHeight: barColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: barColumn
                width: parent.width

                Column {
                    width: parent.width
                    topPadding: 6
                    bottomPadding: 8
                    spacing: 2

                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 4
                        Rectangle { width: 7; height: 7; radius: 4; color: "#22c55e"; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            objectName: "viewer-bar-time"
                            text: tools.time
                            color: "white"
                            font.pixelSize: 12
                            font.bold: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    Text {
                        visible: tools.control >= 0
                        width: parent.width - 6
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tools.control === 1 ? qsTrId("viewerCanControl") : qsTrId("viewerViewOnly")
                        color: "#c4c8cf"
                        font.pixelSize: 10
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
                Repeater {
                    model: tools.toolList
                    delegate: BarButton {
                        required property string key
                        required property string label
                        required property string glyph
                        required property string mark
                        required property bool flagged
                        required property bool onBar
                        required property int count
                        visible: onBar
                        height: onBar ? 52 : 0
                        objectName: key
                        name: label
                        signIcon: glyph
                        signMark: mark
                        badgeCount: count
                        attention: flagged
                        onClicked: tools.use(key, activeFocus)
                    }
                }
                BarButton {
                    visible: tools.moreOffered
                    height: visible ? 52 : 0
                    objectName: "viewer-more"
                    name: qsTrId("viewerMore")
                    signIcon: "⋯"
                    signMark: ""
                    badgeCount: -1
                    attention: false
                    onClicked: tools.moreOpen = !tools.moreOpen
                }
                Rectangle { width: 40; height: 1; color: "#3a3f4b"; anchors.horizontalCenter: parent.horizontalCenter }
                Item {
                    width: parent.width
                    height: 60
                    RoundButton {
                        id: endButton
                        objectName: "viewer-end"
                        anchors.centerIn: parent
                        focusPolicy: Qt.TabFocus
                        // The software renderer cannot draw the style's shadow, and would lose the button with it.
                        background.layer.enabled: endButton.enabled && endButton.GraphicsInfo.api !== GraphicsInfo.Software
                        width: 44
                        height: 44
                        text: "✕"
                        font.pixelSize: 18
                        palette.button: "#dc2626"
                        palette.buttonText: "white"
                        FocusRing {
                            shown: endButton.visualFocus
                        }
                        ToolTip.visible: hovered
                        ToolTip.text: qsTrId("viewerEndRemote")
                        Accessible.name: qsTrId("viewerEndRemote")
                        Accessible.onPressAction: clicked()
                        onClicked: {
                            tools.close()
                            tools.endRequested()
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: more
        objectName: "viewer-more-panel"
        readonly property rect band: tools.model.moreBand(tools.barPlace, tools.onRight,
                                                          Qt.size(tools.width, Math.max(0, tools.height - tools.clearBelow)))
        visible: tools.open && tools.moreOpen
        x: band.x
        width: band.width
        height: Math.min(moreColumn.implicitHeight + 32, band.height)
        y: band.y + (band.height - height) / 2
        radius: 18
        color: "#f2121418"
        border.color: "#3a3f4b"

        WheelStop {}

        Flickable {
            id: moreView
            anchors.fill: parent
            anchors.margins: 16
            contentHeight: moreColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            // Content cut at the panel's foot shows that it scrolls, from the moment the panel opens.
            ScrollBar.vertical: T.ScrollBar {
                objectName: "viewer-more-scroll"
                parent: more
                x: more.width - width - 6
                y: 6
                height: more.height - 12
                policy: moreView.contentHeight > moreView.height ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
                visible: policy === T.ScrollBar.AlwaysOn
                implicitWidth: 6
                minimumSize: 0.1
                contentItem: Rectangle {
                    implicitWidth: 6
                    radius: 3
                    color: "#9aa0aa"
                }
            }

            Column {
                id: moreColumn
                width: parent.width
                spacing: 16

                ToolGrid {
                    width: parent.width
                    visible: tools.toolList.onBarCount < tools.toolList.count
                    colors: tools.colors
                    tools: tools.toolList
                    offBarOnly: true
                    onChosen: (key, byKeys) => tools.use(key, byKeys)
                }
                Loader {
                    width: parent.width
                    active: more.visible && tools.details !== null
                    sourceComponent: tools.details
                }
            }
        }
    }

    ToolSheet {
        id: sheet
        colors: tools.colors
        toolList: tools.toolList
        title: tools.title
        control: tools.control
        time: tools.time
        details: tools.details
        onChosen: key => {
            sheet.close()
            tools.toolChosen(key, false)
        }
        onEnd: {
            sheet.close()
            tools.endRequested()
        }
    }

    // Turns of the wheel over a panel stay in it, also past the ends of what it scrolls: the remote under the
    // tools never gets them.
    component WheelStop: MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: wheel => wheel.accepted = true
    }

    component BarButton: AbstractButton {
        id: button
        required property string name
        required property string signIcon
        required property string signMark
        required property int badgeCount
        required property bool attention
        focusPolicy: Qt.TabFocus
        width: 64
        Accessible.role: Accessible.Button
        Accessible.name: name
        Accessible.onPressAction: clicked()
        ToolTip.visible: hovered
        ToolTip.text: name
        background: Rectangle {
            anchors.fill: parent
            anchors.margins: 4
            radius: 12
            color: button.down ? "#3a3f4b" : "transparent"
            border.width: button.visualFocus ? 2 : 0
            border.color: "white"
        }
        contentItem: Item {
            ToolMark {
                anchors.centerIn: parent
                icon: button.signIcon
                mark: button.signMark
            }
            ToolBadge {
                x: parent.width / 2 + 6
                y: 6
                colors: tools.colors
                count: button.badgeCount
                flagged: button.badgeCount < 0 && button.attention
            }
        }
    }

    // The ring around a round control that has the keyboard focus, 4 px outside its edge.
    component FocusRing: Rectangle {
        required property bool shown
        visible: shown
        anchors.fill: parent
        anchors.margins: -4
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: "white"
    }
}
