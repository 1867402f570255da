// Shown instead of the app when it could not start: what to do, the reason, and a way out.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Item {
    id: page
    objectName: "start-failure"
    required property AppShell shell
    required property var colors

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 16

        VarNoLogo { Layout.alignment: Qt.AlignHCenter }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTrId("startFailureTitle")
            font.pixelSize: 24
            font.weight: Font.Bold
            color: page.colors.ink
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTrId("startFailureText")
            font.pixelSize: 17
            lineHeight: 1.3
            color: page.colors.inkSoft
            wrapMode: Text.Wrap
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: reason.implicitHeight + 28
            radius: 12
            color: page.colors.dangerCard
            border.color: page.colors.dangerCardLine
            Label {
                id: reason
                objectName: "start-failure-reason"
                anchors.fill: parent
                anchors.margins: 14
                text: qsTrId("startFailureReason").arg(page.shell.failure)
                font.pixelSize: 15
                color: page.colors.dangerCardText
                wrapMode: Text.Wrap
            }
        }
        Button {
            objectName: "start-failure-quit"
            Layout.alignment: Qt.AlignHCenter
            text: qsTrId("quitVarNo")
            highlighted: true
            onClicked: Qt.quit()
        }
    }
}
