// The strip of special keys under the remote picture: hide, the language switch, the remote's four modifiers
// (each opens its shortcuts and a Hold tile above the strip) and the plain keys; it scrolls sideways when narrow.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import VarNo

Rectangle {
    id: strip
    required property KeyboardPanel panel
    required property VarNoColors colors

    objectName: "typing-row"
    implicitHeight: 54

    // The keys were opened by the keyboard: its first key takes the focus, and Tab goes on along the strip.
    function takeFocus() {
        firstKey.forceActiveFocus(Qt.TabFocusReason)
    }
    color: "#1b1e24"

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: keys.width
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: keys
            x: Math.max(0, (scroller.width - width) / 2)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            leftPadding: 6
            rightPadding: 6

            Key {
                id: firstKey
                objectName: "typing-hide"
                label: qsTrId("keysHide")
                spoken: qsTrId("keysHideKeyboard")
                lit: false
                onClicked: strip.panel.hide()
            }
            Key {
                objectName: "typing-language"
                visible: strip.panel.languageKey
                label: qsTrId("viewerLanguageMark")
                mark: true
                spoken: qsTrId("viewerSwitchLanguage")
                lit: false
                onClicked: strip.panel.switchLanguage()
            }
            Repeater {
                model: strip.panel.modifiers
                delegate: Key {
                    required property string modelData
                    required property int index
                    objectName: "typing-key-" + modelData
                    label: modelData + " ›"
                    spoken: qsTrId("keysShortcutsOf").arg(modelData)
                    lit: strip.panel.lit[index] ?? false
                    onClicked: strip.panel.tapModifier(index)
                }
            }
            Repeater {
                model: strip.panel.plainKeys
                delegate: Key {
                    required property string modelData
                    required property int index
                    objectName: "typing-key-" + modelData
                    label: modelData
                    spoken: modelData
                    lit: false
                    onClicked: strip.panel.pressPlain(index)
                }
            }
        }
    }

    Popup {
        id: shortcuts
        objectName: "typing-shortcuts"
        readonly property int columns: (strip.Window.window ? strip.Window.window.width : strip.width) < 600 ? 3 : 4
        visible: strip.panel.openModifier >= 0
        x: 8
        y: -height - 8
        width: Math.min((strip.Window.window ? strip.Window.window.width : strip.width) - 16,
                        132 * columns + 16)
        padding: 8
        // Taps outside the strip and the shortcut panel close it.
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onClosed: strip.panel.closePanel()
        background: Rectangle { radius: 14; color: "#121418"; border.color: "#3a3f4b" }

        contentItem: Grid {
            columns: shortcuts.columns
            spacing: 8

            Tile {
                objectName: "typing-hold-" + (strip.panel.openModifier >= 0 ? strip.panel.modifiers[strip.panel.openModifier] : "")
                title: strip.panel.holdTitle
                subtitle: qsTrId("keysWithNextKey")
                highlighted: true
                onClicked: strip.panel.holdOpen()
            }
            Repeater {
                model: strip.panel.shortcuts
                delegate: Tile {
                    required property string modelData
                    required property int index
                    objectName: "typing-shortcut-" + modelData
                    title: modelData
                    subtitle: strip.panel.meanings[index] ?? ""
                    highlighted: false
                    onClicked: strip.panel.sendShortcut(index)
                }
            }
        }
    }

    component Key: AbstractButton {
        id: key
        required property string label
        required property string spoken
        required property bool lit
        // The label is a mark of letters of more than one script.
        property bool mark: false
        // A click leaves the keyboard with the remote screen; Tab reaches the key once the window has it.
        focusPolicy: Qt.TabFocus
        implicitWidth: Math.max(48, implicitContentWidth + 16)
        implicitHeight: 40
        Accessible.role: Accessible.Button
        Accessible.name: spoken
        Accessible.onPressAction: clicked()
        background: Rectangle {
            radius: 8
            color: key.lit ? strip.colors.accent : (key.down ? "#3a3f4b" : "#2a2e37")
            border.width: key.visualFocus ? 2 : 0
            border.color: "white"
        }
        contentItem: Text {
            text: key.label
            color: "white"
            font: key.mark ? Metrics.markFont(14, false) : Qt.font({ pixelSize: 14 })
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    component Tile: AbstractButton {
        id: tile
        required property string title
        required property string subtitle
        required property bool highlighted
        focusPolicy: Qt.TabFocus
        width: (shortcuts.width - 16 - (shortcuts.columns - 1) * 8) / shortcuts.columns
        implicitHeight: 56
        Accessible.role: Accessible.Button
        Accessible.name: title + ", " + subtitle
        Accessible.onPressAction: clicked()
        background: Rectangle {
            radius: 10
            color: tile.highlighted ? strip.colors.accent : (tile.down ? "#3a3f4b" : "#2a2e37")
            border.width: tile.visualFocus ? 2 : 0
            border.color: "white"
        }
        contentItem: Column {
            topPadding: 8
            spacing: 2
            Text {
                width: tile.width - 12
                anchors.horizontalCenter: parent.horizontalCenter
                text: tile.title
                color: "white"
                font.pixelSize: 14
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }
            Text {
                width: tile.width - 12
                anchors.horizontalCenter: parent.horizontalCenter
                text: tile.subtitle
                color: "#c4c8cf"
                font.pixelSize: 11
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }
        }
    }
}
