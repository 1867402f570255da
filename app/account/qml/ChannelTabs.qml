// The two channels a code goes to, as tabs: the chosen one filled.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

RowLayout {
    id: tabs
    required property ControlLook look
    required property SignInModel model
    spacing: 8

    Repeater {
        model: [SignInModel.Phone, SignInModel.Email]
        TabButton {
            id: tab
            required property int modelData
            objectName: "sign-in-tab-" + (modelData === SignInModel.Phone ? "phone" : "email")
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            implicitHeight: 40
            checkable: false
            checked: tabs.model.channel === modelData
            text: modelData === SignInModel.Phone ? qsTrId("signInPhone") : qsTrId("signInEmail")
            font: Metrics.font(Metrics.OutlinedButton)
            opacity: enabled ? 1 : 0.5
            background: Rectangle {
                radius: Metrics.outlinedButtonRadius
                color: tab.checked ? tabs.look.fill : tabs.look.outlineFill
                border.width: tab.checked ? 0 : 1
                border.color: tabs.look.outline
            }
            contentItem: Label {
                text: tab.text
                font: tab.font
                color: tab.checked ? tabs.look.fillText : tabs.look.outlineText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            // Screen readers use either action on a tab.
            Accessible.onPressAction: clicked()
            Accessible.onToggleAction: clicked()
            onClicked: tabs.model.chooseChannel(modelData)
        }
    }
}
