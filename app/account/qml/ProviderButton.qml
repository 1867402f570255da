// A button that signs in through a provider's page: LINE green with white text, Google white (light grey when
// dark) with its thin border in the light theme; the provider's mark in a square at the start.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Button {
    id: button
    required property VarNoColors colors
    required property int provider
    property bool dark: false

    readonly property bool isLine: provider === SignInModel.Line
    readonly property color fill: !enabled ? "white" : isLine ? "#06C755" : dark ? "#F2F2F2" : "white"
    readonly property color ink: !enabled ? "#9E9E9E" : isLine ? "white" : "#1F1F1F"

    implicitHeight: 52
    padding: 0
    topInset: 0
    bottomInset: 0
    font: Metrics.font(Metrics.OutlinedButton)

    background: Rectangle {
        radius: 12
        color: button.fill
        border.width: !button.enabled ? 1 : !button.isLine && !button.dark ? 1 : 0
        border.color: !button.enabled ? "#E0E0E0" : "#747775"
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "black"
            opacity: button.pressed ? 0.14 : button.hovered ? 0.07 : 0
        }
    }

    contentItem: RowLayout {
        spacing: 0
        Item {
            Layout.preferredWidth: 52
            Layout.fillHeight: true
            opacity: button.enabled ? 1 : 0.4
            Rectangle {
                anchors.centerIn: parent
                width: button.isLine ? 30 : 22
                height: width
                radius: button.isLine ? 8 : width / 2
                color: button.isLine ? "white" : "transparent"
                border.width: button.isLine ? 0 : 2
                border.color: "#4285F4"
                Label {
                    anchors.centerIn: parent
                    text: button.isLine ? "L" : "G"
                    font.pixelSize: button.isLine ? 16 : 13
                    font.weight: Font.Black
                    color: button.isLine ? "#06C755" : "#4285F4"
                }
            }
        }
        Rectangle {
            visible: button.isLine
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Qt.rgba(1, 1, 1, 0.35)
        }
        Label {
            Layout.fillWidth: true
            Layout.rightMargin: 52
            horizontalAlignment: Text.AlignHCenter
            text: button.text
            font: button.font
            color: button.ink
            elide: Text.ElideRight
        }
    }

    Accessible.role: Accessible.Button
    Accessible.name: text

    // A screen reader's press, as on the app's other buttons: a click only while the button is on, and "Press"
    // listed once, by the button's role.
    function accessiblePressAction() {
        if (button.enabled)
            button.clicked()
    }
}
