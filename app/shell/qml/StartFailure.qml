// Shown instead of the app when it could not start: what failed, what to do, the details, and a way out.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Item {
    id: page
    objectName: "start-failure"
    required property AppShell shell
    readonly property VarNoColors colors: shell.theme.colors
    readonly property ControlLook look: shell.theme.look

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 16

        VarNoLogo { Layout.alignment: Qt.AlignHCenter }
        VarNoLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            look: page.look
            textStyle: Metrics.HeadlineSmall
            text: qsTrId("startFailureTitle")
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: reasons.implicitHeight + 28
            radius: 12
            color: page.colors.dangerCard
            border.color: page.colors.dangerCardLine
            Column {
                id: reasons
                anchors.fill: parent
                anchors.margins: 14
                spacing: 6
                Label {
                    objectName: "start-failure-reason"
                    width: parent.width
                    text: page.shell.failureTextId === "" ? "" : qsTrId(page.shell.failureTextId)
                    font: Metrics.font(Metrics.BodyLarge)
                    lineHeight: Metrics.lineHeight(Metrics.BodyLarge)
                    color: page.colors.dangerCardText
                    wrapMode: Text.Wrap
                }
                VarNoText {
                    objectName: "start-failure-detail"
                    width: parent.width
                    text: qsTrId("startFailureDetail").arg(page.shell.failureDetail)
                    font: Metrics.font(Metrics.BodySmall)
                    lineHeight: Metrics.lineHeight(Metrics.BodySmall)
                    color: page.colors.dangerCardText
                    opacity: 0.8
                    wrapMode: Text.Wrap
                }
            }
        }
        VarNoLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            look: page.look
            textStyle: Metrics.BodyLarge
            text: qsTrId("startFailureText")
        }
        VarNoButton {
            objectName: "start-failure-quit"
            Layout.alignment: Qt.AlignHCenter
            look: page.look
            text: qsTrId("quitVarNo")
            onClicked: page.shell.quit()
        }
    }
}
