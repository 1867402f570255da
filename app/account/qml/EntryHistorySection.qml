// The history of entries without approval into the account's devices: one row per entry with who entered which
// device, when and how it ended, "Not me" and deletion; deleting asks for a code from the authenticator app.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: section
    required property VarNoColors colors
    required property ControlLook look
    required property EntryNotices notices
    readonly property EntryHistory history: notices.history(section)
    signal said(string text, int shownFor)

    spacing: 12

    function askDelete(ids, all) {
        deleteDialog.model = section.notices.deleting(deleteDialog, ids, all)
        deleteDialog.open()
    }

    LoadingMark {
        visible: section.history.load === EntryHistory.Loading
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 40
        Layout.preferredHeight: 40
        kind: LoadingMark.Working
        Accessible.role: Accessible.Animation
        Accessible.name: qsTrId("entryHistoryTitle")
    }

    WarningCard {
        Layout.fillWidth: true
        visible: section.history.load === EntryHistory.Failed
        colors: section.colors
        text: section.history.failure
    }
    VarNoButton {
        objectName: "entry-history-try-again"
        visible: section.history.load === EntryHistory.Failed
        look: section.look
        kind: VarNoButton.Quiet
        text: qsTrId("tryAgain")
        Accessible.name: text
        onClicked: section.history.reload()
    }

    SectionCard {
        objectName: "entry-history-none"
        Layout.fillWidth: true
        visible: section.history.load === EntryHistory.Empty
        colors: section.colors
        VarNoLabel {
            Layout.fillWidth: true
            look: section.look
            textStyle: Metrics.BodyMedium
            color: section.look.mutedText
            text: qsTrId("entryNone")
        }
    }

    SectionCard {
        Layout.fillWidth: true
        visible: section.history.load === EntryHistory.Listed
        colors: section.colors
        padding: 8
        spacing: 0
        Repeater {
            model: section.history
            delegate: ColumnLayout {
                id: row
                required property int index
                required property string entryId
                required property string fromName
                required property string toName
                required property string names
                required property string when
                required property bool blocked
                required property bool notMe
                required property bool intoThisDevice
                objectName: "entry-" + entryId
                Layout.fillWidth: true
                spacing: 0
                Rectangle {
                    Layout.fillWidth: true
                    visible: row.index > 0
                    implicitHeight: 1
                    color: section.colors.line
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 10
                    spacing: 12
                    Label {
                        Layout.alignment: Qt.AlignTop
                        text: row.blocked ? "⊘" : "➜"
                        font.pixelSize: 20
                        color: row.blocked ? section.colors.warning : section.colors.primary
                        Accessible.ignored: true
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        VarNoLabel {
                            Layout.fillWidth: true
                            look: section.look
                            font.bold: true
                            text: row.names
                        }
                        VarNoLabel {
                            Layout.fillWidth: true
                            look: section.look
                            textStyle: Metrics.BodySmall
                            color: section.look.mutedText
                            text: row.when
                        }
                        VarNoLabel {
                            Layout.fillWidth: true
                            visible: row.notMe
                            look: section.look
                            textStyle: Metrics.BodySmall
                            color: section.colors.danger
                            text: qsTrId("entryMarkedNotMe")
                        }
                    }
                    VarNoButton {
                        objectName: "entry-not-me-" + row.entryId
                        visible: !row.notMe
                        look: section.look
                        kind: VarNoButton.Quiet
                        text: qsTrId("notMe")
                        contentItem: Label {
                            text: qsTrId("notMe")
                            font: Metrics.font(Metrics.QuietButton)
                            color: section.colors.danger
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        Accessible.name: text
                        onClicked: notMeDialog.ask(row.entryId, row.fromName, row.toName, row.intoThisDevice)
                    }
                    VarNoButton {
                        objectName: "entry-delete-" + row.entryId
                        look: section.look
                        kind: VarNoButton.Quiet
                        text: "🗑"
                        ToolTip.visible: hovered
                        ToolTip.text: qsTrId("entryDelete")
                        Accessible.name: qsTrId("entryDelete")
                        onClicked: section.askDelete([row.entryId], false)
                    }
                }
            }
        }
    }
    VarNoButton {
        objectName: "entry-delete-all"
        visible: section.history.load === EntryHistory.Listed
        look: section.look
        kind: VarNoButton.Quiet
        text: qsTrId("entryDeleteAll")
        Accessible.name: text
        onClicked: section.askDelete([], true)
    }

    NotMeDialog {
        id: notMeDialog
        objectName: "not-me-dialog"
        parent: Overlay.overlay
        colors: section.colors
        look: section.look
        notices: section.notices
        onSaid: (text, shownFor) => section.said(text, shownFor)
        onDisowned: section.history.reload()
    }

    DeleteEntriesDialog {
        id: deleteDialog
        objectName: "entry-delete-dialog"
        parent: Overlay.overlay
        colors: section.colors
        look: section.look
        onDeleted: section.history.reload()
    }
}
