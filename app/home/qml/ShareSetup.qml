// The idle content of the wide share card: the name the person asking will see, unless the account names this
// side, and the button that starts.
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
    LabeledField {
        Layout.fillWidth: true
        visible: !setup.home.nameFromAccount
        look: setup.look
        label: qsTrId("shareNameTitle")
        help: qsTrId("homeShareNameHelp").arg(setup.home.deviceOs).arg(setup.version)
        VarNoField {
            id: nameField
            objectName: "share-name"
            look: setup.fieldLook
            label: qsTrId("shareNameTitle")
            onAccepted: setup.start(text)
        }
    }
    VarNoButton {
        objectName: "home-share-start"
        Layout.fillWidth: true
        look: setup.look
        text: qsTrId("homeShareStart")
        enabled: setup.home.nameFromAccount || nameField.text.trim() !== ""
        onClicked: setup.start(nameField.text)
    }
}
