// How ready this computer is to be entered after a power cut: one row per item with its state, the help of an
// item that is not ready and a button to where it is fixed. It informs only; turning on does not wait for it.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

SectionCard {
    id: card
    required property ControlLook look
    required property var checks
    signal openItem(string item)
    signal checkAgain()

    VarNoLabel {
        Layout.fillWidth: true
        look: card.look
        textStyle: Metrics.TitleMedium
        text: qsTrId("readinessTitle")
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    VarNoLabel {
        Layout.fillWidth: true
        look: card.look
        textStyle: Metrics.BodySmall
        color: card.look.mutedText
        text: qsTrId("readinessHelp")
    }

    Repeater {
        model: card.checks
        delegate: RowLayout {
            id: row
            required property var modelData
            readonly property string state: modelData.state
            objectName: "unattended-readiness-" + modelData.item
            Layout.fillWidth: true
            spacing: 12
            Label {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 20
                horizontalAlignment: Text.AlignHCenter
                text: row.state === "ready" ? "✔" : row.state === "notReady" ? "⚠" : "?"
                font.pixelSize: 18
                color: row.state === "ready" ? card.colors.successText
                     : row.state === "notReady" ? card.colors.warning : card.look.mutedText
                Accessible.ignored: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                VarNoLabel {
                    Layout.fillWidth: true
                    look: card.look
                    font.weight: Font.DemiBold
                    text: row.modelData.name
                }
                VarNoLabel {
                    Layout.fillWidth: true
                    visible: row.state !== "ready"
                    look: card.look
                    font.pixelSize: 13
                    color: card.look.mutedText
                    text: row.modelData.help
                }
            }
            VarNoLabel {
                visible: row.state === "ready"
                look: card.look
                font.weight: Font.DemiBold
                color: card.colors.successText
                text: qsTrId("readinessReady")
            }
            VarNoButton {
                visible: row.state !== "ready" && row.modelData.action !== ""
                minimumHeight: 40
                look: card.look
                kind: VarNoButton.Outlined
                text: row.modelData.action
                Accessible.name: text + ": " + row.modelData.name
                onClicked: card.openItem(row.modelData.item)
            }
            VarNoLabel {
                visible: row.state === "unknown" && row.modelData.action === ""
                look: card.look
                color: card.look.mutedText
                text: qsTrId("readinessCannotCheck")
            }
        }
    }

    VarNoButton {
        objectName: "unattended-readiness-check-again"
        look: card.look
        kind: VarNoButton.Quiet
        text: qsTrId("checkAgain")
        Accessible.name: text
        onClicked: card.checkAgain()
    }
}
