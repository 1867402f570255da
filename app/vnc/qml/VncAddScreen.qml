// Adds a VNC device or edits a saved one. The address is checked by the core as it is typed: an address on the
// internet or of more than one device cannot be saved, and the note under it says why.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

PageFrame {
    id: page
    required property VncAddModel model
    signal done()
    signal deleted()

    objectName: "vnc-add"
    title: model.editing ? qsTrId("vncEditTitle") : qsTrId("vncAddDevice")
    subtitle: qsTrId("vncAddSubtitle")
    backButton: true

    Connections {
        target: page.model
        function onDeleted() { page.deleted() }
    }

    VarNoLabel { look: page.look; textStyle: Metrics.LabelLarge; text: qsTrId("vncDeviceName") }
    VarNoField {
        id: nameField
        objectName: "vnc-add-name"
        Layout.fillWidth: true
        look: page.look
        label: qsTrId("vncDeviceName")
        text: page.model.name
        onTextEdited: page.model.name = text
        onAccepted: addressField.forceActiveFocus()
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            VarNoLabel { look: page.look; textStyle: Metrics.LabelLarge; text: qsTrId("vncAddress") }
            VarNoField {
                id: addressField
                objectName: "vnc-add-address"
                Layout.fillWidth: true
                look: page.look
                label: qsTrId("vncAddress")
                placeholderText: "192.168.1.20"
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                text: page.model.address
                onTextEdited: page.model.address = text
            }
        }
        ColumnLayout {
            Layout.preferredWidth: 96
            spacing: 6
            VarNoLabel { look: page.look; textStyle: Metrics.LabelLarge; text: qsTrId("vncPort") }
            VarNoField {
                objectName: "vnc-add-port"
                Layout.preferredWidth: 96
                look: page.look
                label: qsTrId("vncPort")
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                text: page.model.port
                onTextEdited: page.model.port = text
            }
        }
    }

    AddressNote {
        Layout.fillWidth: true
        colors: page.colors
        look: page.look
        note: page.model.note
    }

    VarNoLabel {
        Layout.topMargin: 8
        look: page.look
        textStyle: Metrics.TitleMedium
        text: qsTrId("vncDeviceType")
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    KindCard {
        id: macCard
        objectName: "vnc-kind-mac"
        Layout.fillWidth: true
        colors: page.colors
        look: page.look
        title: qsTrId("vncKindMac")
        line: qsTrId("vncKindMacLine")
        selected: page.model.isMac
        onChosen: page.model.isMac = true
        onStepped: forward => page.stepKind(forward)
    }
    KindCard {
        id: otherCard
        objectName: "vnc-kind-other"
        Layout.fillWidth: true
        colors: page.colors
        look: page.look
        title: qsTrId("vncKindOther")
        line: qsTrId("vncKindOtherLine")
        selected: !page.model.isMac
        onChosen: page.model.isMac = false
        onStepped: forward => page.stepKind(forward)
    }

    // The arrow keys choose the card they lead to; the focus follows the choice.
    function stepKind(forward) {
        page.model.isMac = !forward
        const next = forward ? otherCard : macCard
        next.forceActiveFocus(Qt.TabFocusReason)
    }

    actions: [
        VarNoButton {
            objectName: "vnc-add-save"
            Layout.fillWidth: true
            look: page.look
            text: qsTrId("vncSave")
            enabled: page.model.canSave
            onClicked: if (page.model.save()) page.done()
        },
        VarNoButton {
            objectName: "vnc-add-delete"
            Layout.fillWidth: true
            visible: page.model.editing
            look: page.look
            kind: VarNoButton.Quiet
            text: qsTrId("vncDelete")
            onClicked: page.model.remove()
        },
        VarNoLabel {
            Layout.fillWidth: true
            visible: !page.model.editing
            horizontalAlignment: Text.AlignHCenter
            look: page.look
            textStyle: Metrics.BodySmall
            text: qsTrId("vncKeptHere")
        }
    ]

    // What the core said of the address: fine on the LAN, this computer or a VPN, a name checked at connect time, or refused.
    component AddressNote: Item {
        id: addressNote
        required property VarNoColors colors
        required property ControlLook look
        required property int note
        readonly property bool refused: note === VncAddModel.Internet || note === VncAddModel.NotAHost
        readonly property string text: note === VncAddModel.Lan ? qsTrId("vncNoteLan")
                                      : note === VncAddModel.ThisDevice ? qsTrId("vncNoteThisDevice")
                                      : note === VncAddModel.Vpn ? qsTrId("vncNoteVpn")
                                      : note === VncAddModel.DeviceName ? qsTrId("vncNoteName")
                                      : note === VncAddModel.Internet ? qsTrId("vncNoteInternet")
                                      : note === VncAddModel.NotAHost ? qsTrId("vncNoteNotAHost") : ""
        objectName: "vnc-address-note"
        visible: text !== ""
        implicitHeight: visible ? box.implicitHeight : 0
        Accessible.role: Accessible.StaticText
        Accessible.name: text

        Rectangle {
            id: box
            width: parent.width
            implicitHeight: row.implicitHeight + (addressNote.refused ? 24 : 0)
            radius: 12
            color: addressNote.refused ? addressNote.colors.dangerCard : "transparent"
            border.width: addressNote.refused ? 1 : 0
            border.color: addressNote.colors.dangerCardLine
            RowLayout {
                id: row
                x: addressNote.refused ? 12 : 0
                y: addressNote.refused ? 12 : 0
                width: box.width - 2 * x
                spacing: 8
                Label {
                    Layout.alignment: Qt.AlignTop
                    visible: addressNote.note !== VncAddModel.DeviceName
                    text: addressNote.refused ? "⊘" : "✓"
                    font.pixelSize: 16
                    color: addressNote.refused ? addressNote.colors.danger : addressNote.colors.successText
                }
                VarNoLabel {
                    Layout.fillWidth: true
                    look: addressNote.look
                    textStyle: addressNote.note === VncAddModel.DeviceName ? Metrics.BodySmall : Metrics.BodyMedium
                    color: addressNote.refused ? addressNote.colors.dangerCardText
                         : addressNote.note === VncAddModel.DeviceName ? addressNote.look.mutedText : addressNote.colors.successText
                    text: addressNote.text
                }
            }
        }
    }

    // A choice of the device's kind: a radio mark, a title and a line; the chosen one has an accent border. Tab
    // reaches each card, Space chooses the card in focus and the arrow keys step to the other. A card chosen by a
    // press, of the pointer or of a screen reader, takes the focus too: the page brings the card in focus into
    // view, above the actions that stand fixed below it, so a card is never chosen unseen under them.
    component KindCard: Rectangle {
        id: kind
        required property VarNoColors colors
        required property ControlLook look
        required property string title
        required property string line
        required property bool selected
        signal chosen()
        // An arrow key: towards the other device or back towards the Mac.
        signal stepped(bool forward)

        function choose() {
            kind.forceActiveFocus(Qt.OtherFocusReason)
            kind.chosen()
        }

        implicitHeight: kindRow.implicitHeight + 28
        radius: 14
        color: colors.surface
        border.width: selected ? 2 : 1
        border.color: selected ? colors.accent : colors.line
        activeFocusOnTab: true
        Keys.onSpacePressed: kind.chosen()
        Keys.onLeftPressed: kind.stepped(false)
        Keys.onUpPressed: kind.stepped(false)
        Keys.onRightPressed: kind.stepped(true)
        Keys.onDownPressed: kind.stepped(true)
        Accessible.role: Accessible.RadioButton
        Accessible.name: title
        Accessible.checkable: true
        Accessible.checked: selected
        Accessible.onPressAction: kind.choose()
        Accessible.onToggleAction: kind.choose()
        TapHandler { onTapped: kind.choose() }

        Rectangle {
            objectName: "vnc-kind-focus"
            anchors.fill: parent
            anchors.margins: -4
            radius: kind.radius + 4
            color: "transparent"
            border.width: 2
            border.color: kind.colors.accent
            visible: kind.activeFocus
        }
        RowLayout {
            id: kindRow
            x: 14
            y: 14
            width: kind.width - 28
            spacing: 12
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 20
                implicitHeight: 20
                radius: 10
                color: "transparent"
                border.width: 2
                border.color: kind.selected ? kind.colors.accent : kind.colors.lineStrong
                Rectangle {
                    anchors.centerIn: parent
                    width: 10
                    height: 10
                    radius: 5
                    visible: kind.selected
                    color: kind.colors.accent
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                VarNoLabel { Layout.fillWidth: true; look: kind.look; textStyle: Metrics.TitleMedium; text: kind.title }
                VarNoLabel { Layout.fillWidth: true; look: kind.look; textStyle: Metrics.BodySmall; text: kind.line }
            }
        }
    }
}
