// The latest notice of an entry without approval into one of the account's devices, in the caution colours: it
// stays until it is closed, followed to the history, disowned with "Not me" or replaced by a newer one.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Item {
    id: banner
    required property EntryNotices notices
    required property VarNoColors colors
    required property ControlLook look
    signal openHistory()
    signal said(string text, int shownFor)

    objectName: "entry-notice-banner"
    visible: notices.shown
    implicitHeight: visible ? box.implicitHeight : 0
    Accessible.role: Accessible.Grouping
    Accessible.name: heading.text

    Rectangle {
        id: box
        width: parent.width
        implicitHeight: row.implicitHeight + 28
        radius: 14
        color: banner.colors.warningCard
        border.width: 1
        border.color: banner.colors.warningCardLine

        RowLayout {
            id: row
            x: 16
            y: 14
            width: box.width - 32
            spacing: 14
            Label {
                Layout.alignment: Qt.AlignTop
                text: "🛡"
                font.pixelSize: 22
                color: banner.colors.warning
                Accessible.ignored: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                VarNoLabel {
                    id: heading
                    Layout.fillWidth: true
                    look: banner.look
                    textStyle: Metrics.TitleMedium
                    color: banner.colors.warningCardText
                    text: banner.notices.heading
                }
                VarNoLabel {
                    Layout.fillWidth: true
                    look: banner.look
                    color: banner.colors.warningCardText
                    text: banner.notices.body
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Flow {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    spacing: 8
                    VarNoButton {
                        objectName: "entry-notice-not-me"
                        visible: banner.notices.notMeOffered
                        look: banner.look
                        kind: VarNoButton.Stop
                        text: qsTrId("notMe")
                        Accessible.name: text
                        onClicked: notMeDialog.ask(banner.notices.entryId, banner.notices.fromName,
                                                   banner.notices.toName, banner.notices.intoThisDevice)
                    }
                    VarNoButton {
                        objectName: "entry-notice-history"
                        look: banner.look
                        kind: VarNoButton.Outlined
                        text: qsTrId("seeHistory")
                        Accessible.name: text
                        onClicked: {
                            banner.notices.close()
                            banner.openHistory()
                        }
                    }
                }
            }
            VarNoButton {
                objectName: "entry-notice-close"
                Layout.alignment: Qt.AlignTop
                look: banner.look
                kind: VarNoButton.Quiet
                text: "✕"
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("noticeClose")
                Accessible.name: qsTrId("noticeClose")
                onClicked: banner.notices.close()
            }
        }
    }

    NotMeDialog {
        id: notMeDialog
        parent: Overlay.overlay
        colors: banner.colors
        look: banner.look
        notices: banner.notices
        onSaid: (text, shownFor) => banner.said(text, shownFor)
    }
}
