// A field for a password: hidden behind dots unless shown, with the show button at its end and an error line.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: box
    required property ControlLook look
    required property VarNoColors colors
    required property string label
    property alias text: field.text
    property alias placeholder: field.placeholderText
    property bool shown: false
    property string errorText: ""
    property alias fieldFocus: field.focus
    signal toggleShown()
    signal submitted()

    spacing: 4

    VarNoField {
        id: field
        Layout.fillWidth: true
        look: box.look
        label: box.label
        echoMode: box.shown ? TextInput.Normal : TextInput.Password
        passwordCharacter: "•"
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        rightPadding: showButton.width + 8
        onAccepted: box.submitted()

        ShowSecretButton {
            id: showButton
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            look: box.look
            shown: box.shown
            onToggle: box.toggleShown()
        }
    }
    Label {
        Layout.fillWidth: true
        visible: box.errorText !== ""
        text: box.errorText
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        font: Metrics.font(Metrics.BodySmall)
        color: box.colors.danger
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
