// What a share shows at its present stage, on the page or, compact, in the home page's share card.
import QtQuick
import QtQuick.Layouts
import VarNo

Loader {
    id: body
    required property VarNoColors colors
    required property ControlLook look
    required property ShareFlow flow
    property bool compact: false
    signal said(string text)
    signal editName()
    // A part that needs the user's answer came up; the page around scrolls it into view.
    signal wantsView(Item part)

    Layout.fillWidth: true
    sourceComponent: flow.stage === ShareFlow.Starting ? starting
                   : flow.stage === ShareFlow.Waiting ? waiting
                   : flow.stage === ShareFlow.Deciding ? deciding
                   : flow.stage === ShareFlow.Sharing ? sharing : null

    // Qt 6.4's Loader cannot make bound components, so these parts reach the body through the context they are made
    // in, which qmllint cannot see.
    // qmllint disable unqualified
    Component {
        id: starting
        WaitingCard {
            colors: body.colors
            look: body.look
            text: qsTrId("shareStarting")
        }
    }

    Component {
        id: waiting
        ColumnLayout {
            spacing: 14
            ShareCodeCard {
                Layout.fillWidth: true
                colors: body.colors
                look: body.look
                flow: body.flow
                compact: body.compact
            }
            ButtonGrid {
                id: grid
                Layout.fillWidth: true
                maxColumns: body.compact ? 4 : 2
                VarNoButton {
                    width: grid.cellWidth
                    minimumHeight: 46
                    look: body.look
                    kind: VarNoButton.Outlined
                    objectName: "share-send-link"
                    text: qsTrId("shareCopyLink")
                    enabled: body.flow.canCopyLink
                    onClicked: if (body.flow.copyLink()) body.said(qsTrId("linkCopied"))
                }
                VarNoButton {
                    width: grid.cellWidth
                    minimumHeight: 46
                    look: body.look
                    kind: VarNoButton.Outlined
                    objectName: "share-copy-code"
                    text: qsTrId("shareCopyCode")
                    enabled: body.flow.canCopyCode
                    onClicked: if (body.flow.copyCode()) body.said(qsTrId("codeCopied"))
                }
                VarNoButton {
                    width: grid.cellWidth
                    minimumHeight: 46
                    look: body.look
                    kind: VarNoButton.Outlined
                    objectName: "share-renew"
                    text: qsTrId("shareRenew")
                    onClicked: body.flow.renew("")
                }
            }
            SectionCard {
                Layout.fillWidth: true
                colors: body.colors
                padding: 16
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        VarNoLabel {
                            Layout.fillWidth: true
                            look: body.look
                            textStyle: Metrics.BodySmall
                            text: qsTrId("shareSeenAs")
                        }
                        VarNoLabel {
                            objectName: "share-seen-as"
                            Layout.fillWidth: true
                            look: body.look
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            text: body.flow.name
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        VarNoLabel {
                            objectName: "share-name-from-account"
                            Layout.fillWidth: true
                            visible: body.flow.fromAccount
                            look: body.look
                            textStyle: Metrics.BodySmall
                            text: qsTrId("shareNameFromAccount")
                        }
                    }
                    VarNoButton {
                        objectName: "share-edit-name"
                        visible: !body.flow.fromAccount
                        look: body.look
                        kind: VarNoButton.Quiet
                        text: qsTrId("shareEditName")
                        onClicked: body.editName()
                    }
                }
            }
            VarNoLabel {
                Layout.fillWidth: true
                look: body.look
                textStyle: Metrics.BodySmall
                text: qsTrId("shareNobodySees")
            }
        }
    }

    Component {
        id: deciding
        ColumnLayout {
            spacing: 14
            Rectangle {
                Layout.fillWidth: true
                visible: body.compact && body.flow.code !== ""
                implicitHeight: heldColumn.implicitHeight + 24
                radius: 14
                color: body.colors.page
                ColumnLayout {
                    id: heldColumn
                    x: 14
                    y: 12
                    width: parent.width - 28
                    spacing: 2
                    VarNoLabel {
                        look: body.look
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        color: body.colors.inkMuted
                        text: ShareTexts.code(body.flow.code)
                    }
                    VarNoLabel {
                        Layout.fillWidth: true
                        look: body.look
                        textStyle: Metrics.BodySmall
                        text: qsTrId("shareHeldOnce")
                    }
                }
            }
            RequesterRow {
                Layout.fillWidth: true
                colors: body.colors
                look: body.look
                title: qsTrId("requesterAsks").arg(body.flow.requesterName)
                details: PageKit.filled(body.flow.staff ? qsTrId("requesterStaffName") : qsTrId("requesterTypedName"),
                                        [body.flow.requesterOs, body.flow.requesterAppVersion])
                badgeName: body.flow.badgeName
                photo: body.flow.requesterPhoto
                staff: body.flow.staff
            }
            WarningCard {
                Layout.fillWidth: true
                colors: body.colors
                text: body.flow.control ? qsTrId("warnControl") : qsTrId("warnViewOnly")
            }
            VarNoLabel {
                Layout.fillWidth: true
                look: body.look
                textStyle: Metrics.TitleMedium
                text: qsTrId("mayDo")
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            PermissionPicker {
                Layout.fillWidth: true
                colors: body.colors
                look: body.look
                control: body.flow.control
                sideBySide: body.compact
                onChosen: control => body.flow.setControl(control)
            }
            ClipboardSwitchCard {
                Layout.fillWidth: true
                visible: body.flow.control
                colors: body.colors
                look: body.look
                value: body.flow.clipboard
                onToggled: value => body.flow.setClipboard(value)
            }
        }
    }

    Component {
        id: sharing
        ColumnLayout {
            spacing: 14
            RequesterRow {
                Layout.fillWidth: true
                colors: body.colors
                look: body.look
                title: (body.flow.control ? qsTrId("requesterControlling") : qsTrId("requesterViewing"))
                       .arg(body.flow.requesterName)
                details: [body.flow.requesterOs,
                          body.flow.path === ShareFlow.Direct ? qsTrId("pathDirect")
                          : body.flow.path === ShareFlow.Server ? qsTrId("pathServer")
                          : body.flow.path === ShareFlow.ServerFallback ? qsTrId("pathFallback") : "",
                          qsTrId("encrypted")].filter(part => part !== "").join(" · ")
                badgeName: body.flow.badgeName
                photo: body.flow.requesterPhoto
                staff: body.flow.staff
            }
            VarNoLabel {
                Layout.fillWidth: true
                look: body.look
                font.pixelSize: 15
                color: body.colors.inkSoft
                text: body.flow.control ? qsTrId("permissionControl") : qsTrId("permissionView")
            }
            ClipboardSwitchCard {
                Layout.fillWidth: true
                visible: body.flow.clipboardPossible
                colors: body.colors
                look: body.look
                value: body.flow.clipboardOpen
                onToggled: value => body.flow.shareClipboard(value)
            }
            WarningCard {
                Layout.fillWidth: true
                visible: body.flow.addOnWarning
                colors: body.colors
                text: body.flow.adminServiceRefuses ? qsTrId("addOnRefuses") : qsTrId("addOnMissing")
            }
            Loader {
                id: filePanel
                objectName: "share-file-panel"
                Layout.fillWidth: true
                active: body.flow.files !== null && body.flow.files.isOpen
                visible: active
                // An offer waits for an answer, maybe below the window's edge; its card may be laid out only later.
                readonly property bool offerWaiting: active && body.flow.files.offerWaiting
                onOfferWaitingChanged: if (offerWaiting) body.wantsView(filePanel)
                onHeightChanged: if (offerWaiting) body.wantsView(filePanel)
                sourceComponent: FilePanel {
                    files: body.flow.files
                    colors: body.colors
                    look: body.look
                }
            }
            VarNoButton {
                objectName: "send-files"
                Layout.fillWidth: true
                visible: body.flow.files !== null && body.flow.files.isOpen
                enabled: visible && body.flow.files.canSend
                look: body.look
                kind: VarNoButton.Outlined
                text: "⇪  " + qsTrId("viewerSendFiles")
                Accessible.name: qsTrId("viewerSendFiles")
                onClicked: body.flow.files.pickAndOffer()
            }
        }
    }
    // qmllint enable unqualified
}
