// The strip on the home page that says a newer version is ready: "Update" (or "Download"), the progress and
// outcome of the install, and "Later", which hides it until the offer changes.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Item {
    id: banner
    required property Updates updates
    required property VarNoColors colors
    required property ControlLook look

    objectName: "update-banner"
    visible: updates.hasOffer && !updates.closed
    implicitHeight: visible ? box.implicitHeight + 16 : 0
    Accessible.role: Accessible.Grouping
    Accessible.name: title.text

    Rectangle {
        id: box
        width: parent.width
        implicitHeight: row.implicitHeight + 28
        radius: 14
        color: banner.colors.accentSurface
        border.width: 1
        border.color: banner.colors.accentLine

        // The texts sit between the mark and the buttons at the width left to them. In a row layout their wrapped
        // height fed back into the row while it was laid out, which Qt stopped as a polish loop. In a narrow window
        // the buttons go below the texts, which would otherwise be left a few letters a line.
        Item {
            id: row
            readonly property bool stacked: width < 420
            x: 16
            y: 14
            width: box.width - 32
            implicitHeight: row.stacked ? texts.implicitHeight + 12 + buttons.implicitHeight
                                        : Math.max(mark.implicitHeight, texts.implicitHeight, buttons.implicitHeight)

            Label {
                id: mark
                anchors.left: parent.left
                anchors.verticalCenter: texts.verticalCenter
                text: "⟳"
                font.pixelSize: 24
                color: banner.colors.accent
                Accessible.ignored: true
            }
            ColumnLayout {
                id: texts
                anchors.left: mark.right
                anchors.leftMargin: 14
                anchors.right: row.stacked ? parent.right : buttons.left
                anchors.rightMargin: row.stacked ? 0 : 14
                anchors.top: row.stacked ? parent.top : undefined
                anchors.verticalCenter: row.stacked ? undefined : parent.verticalCenter
                spacing: 4
                VarNoLabel {
                    id: title
                    Layout.fillWidth: true
                    look: banner.look
                    textStyle: Metrics.TitleMedium
                    text: qsTrId("updateReady").arg(banner.updates.version)
                }
                VarNoLabel {
                    objectName: "update-note"
                    Layout.fillWidth: true
                    visible: text !== ""
                    look: banner.look
                    font.pixelSize: 13
                    color: banner.look.mutedText
                    text: banner.updates.note
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                ProgressBar {
                    Layout.fillWidth: true
                    visible: banner.updates.busy
                    from: 0
                    to: 1
                    value: banner.updates.progress
                }
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.bottom: row.stacked ? parent.bottom : undefined
                anchors.verticalCenter: row.stacked ? undefined : parent.verticalCenter
                spacing: 14
                VarNoButton {
                    objectName: "update-install"
                    anchors.verticalCenter: parent.verticalCenter
                    height: Math.max(44, implicitHeight)
                    visible: !banner.updates.installing
                    enabled: !banner.updates.busy
                    look: banner.look
                    text: banner.updates.downloadPage ? qsTrId("updateDownload") : qsTrId("updateInstall")
                    onClicked: banner.updates.install()
                }
                VarNoButton {
                    objectName: "update-close"
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: !banner.updates.busy
                    look: banner.look
                    kind: VarNoButton.Quiet
                    text: "✕"
                    ToolTip.visible: hovered
                    ToolTip.text: qsTrId("updateLater")
                    Accessible.name: qsTrId("updateLater")
                    onClicked: banner.updates.close()
                }
            }
        }
    }
}
