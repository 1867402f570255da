// Asked once after a sign-in that made a new account: where the user heard of VarNo. Closes with the chosen key,
// or "skipped" when skipped or dismissed.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

VarNoDialog {
    id: dialog
    signal answered(string key)

    property string choice: "skipped"

    objectName: "heard-from"
    width: Math.min(440, (parent ? parent.width : 440) - 40)
    height: Math.min(implicitHeight, (parent ? parent.height : implicitHeight) - 40)
    title: qsTrId("heardFromTitle")
    onAboutToShow: choice = "skipped"
    onClosed: answered(choice)

    function choose(key) {
        choice = key
        close()
    }

    Flickable {
        anchors.fill: parent
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 8
            VarNoLabel {
                Layout.fillWidth: true
                look: dialog.look
                text: qsTrId("heardFromText")
            }
            Repeater {
                model: [["brant_staff", qsTrId("heardFromStaff")], ["friend", qsTrId("heardFromFriend")],
                        ["google", qsTrId("heardFromGoogle")], ["line", "LINE"], ["facebook", "Facebook"],
                        ["youtube", "YouTube"], ["app_store", qsTrId("heardFromAppStore")],
                        ["other", qsTrId("heardFromOther")]]
                VarNoButton {
                    required property var modelData
                    objectName: "heard-from-" + modelData[0]
                    Layout.fillWidth: true
                    look: dialog.look
                    kind: VarNoButton.Outlined
                    text: modelData[1]
                    onClicked: dialog.choose(modelData[0])
                }
            }
        }
    }

    buttons: [
        VarNoButton {
            objectName: "heard-from-skip"
            look: dialog.look
            kind: VarNoButton.Quiet
            text: qsTrId("heardFromSkip")
            onClicked: dialog.choose("skipped")
        }
    ]
}
