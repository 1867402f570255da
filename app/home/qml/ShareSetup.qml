// The idle content of the wide share card: the name the person asking will see and the button that starts.
import QtQuick
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: setup
    required property ControlLook look
    // The field keeps the page's look: typed text stays dark on its light fill.
    required property ControlLook fieldLook
    required property HomeModel home
    required property string version
    property alias name: nameField.text
    signal start(string name)

    spacing: 14
    ShareCardTitle { Layout.fillWidth: true; look: setup.look }
    VarNoLabel {
        Layout.fillWidth: true
        look: setup.look
        textStyle: Metrics.LabelLarge
        text: qsTrId("shareNameTitle")
    }
    VarNoField {
        id: nameField
        objectName: "share-name"
        Layout.fillWidth: true
        look: setup.fieldLook
        label: qsTrId("shareNameTitle")
        onAccepted: setup.start(text)
    }
    VarNoLabel {
        Layout.fillWidth: true
        look: setup.look
        textStyle: Metrics.BodySmall
        text: qsTrId("homeShareNameHelp").arg(setup.home.deviceOs).arg(setup.version)
    }
    VarNoButton {
        objectName: "home-share-start"
        Layout.fillWidth: true
        look: setup.look
        text: qsTrId("homeShareStart")
        enabled: nameField.text.trim() !== ""
        onClicked: setup.start(nameField.text)
    }
}
