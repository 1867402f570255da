// The idle content of the wide share card: the name the person asking will see, unless the account names this
// side, the button that starts and, signed in where entering without approval exists, its switch in short.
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
    required property VarNoColors colors
    // None, or signed out: no switch of entering without approval.
    property Unattended unattended: null
    property ClipboardOnEntry clipboard: null
    property bool signedIn: false
    readonly property bool unattendedShown: signedIn && unattended !== null && clipboard !== null
                                            && unattended.available
    signal start(string name)
    signal said(string text)
    signal wantsView(Item part)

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
    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 4
        visible: setup.unattendedShown
        implicitHeight: 1
        color: setup.look.divider
    }
    // qmllint disable unqualified
    Loader {
        Layout.fillWidth: true
        active: setup.unattendedShown
        visible: active
        sourceComponent: UnattendedSection {
            colors: setup.colors
            look: setup.look
            unattended: setup.unattended
            clipboard: setup.clipboard
            compact: true
            onAccent: true
            onSaid: text => setup.said(text)
            onWantsView: part => setup.wantsView(part)
        }
    }
    // qmllint enable unqualified
}
