// The QR code of the share's link, its code and how long they still work. Once expired the QR code fades.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Rectangle {
    id: card
    required property VarNoColors colors
    required property ControlLook look
    required property ShareFlow flow
    property bool compact: false

    implicitHeight: layout.implicitHeight + 2 * padding
    readonly property real padding: compact ? 16 : 20
    radius: 18
    color: compact ? colors.page : colors.surface
    border.width: compact ? 0 : 1
    border.color: colors.line

    Loader {
        id: layout
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        sourceComponent: card.compact ? panelLayout : pageLayout
    }

    // Qt 6.4's Loader cannot make bound components, so these layouts reach the card through the context they are
    // made in, which qmllint cannot see.
    // qmllint disable unqualified
    Component {
        id: pageLayout
        ColumnLayout {
            spacing: 12
            ShareQr { Layout.alignment: Qt.AlignHCenter; flow: card.flow; side: 200 }
            VarNoLabel {
                Layout.fillWidth: true
                look: card.look
                horizontalAlignment: Text.AlignHCenter
                text: qsTrId("shareReadCode")
            }
            ShareCodeLine { Layout.alignment: Qt.AlignHCenter; colors: card.colors; look: card.look; flow: card.flow }
            ShareExpiryLine {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                colors: card.colors
                flow: card.flow
            }
            ShareReplacedLine {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                colors: card.colors
                flow: card.flow
            }
        }
    }

    Component {
        id: panelLayout
        RowLayout {
            spacing: 16
            ShareQr { Layout.alignment: Qt.AlignTop; flow: card.flow; side: 120 }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                VarNoLabel {
                    Layout.fillWidth: true
                    look: card.look
                    textStyle: Metrics.BodySmall
                    text: qsTrId("shareCodeLabel")
                }
                ShareCodeLine { colors: card.colors; look: card.look; flow: card.flow; size: 30 }
                ShareExpiryLine { Layout.fillWidth: true; colors: card.colors; flow: card.flow }
                ShareReplacedLine { Layout.fillWidth: true; colors: card.colors; flow: card.flow }
            }
        }
    }
    // qmllint enable unqualified
}
