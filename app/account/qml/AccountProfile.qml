// The profile section: the name with its edit button and staff mark, the photo and whether peers see it, and the
// ways the account signs in. A loading mark while the details load; the failure with "Try again".
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: profile
    required property VarNoColors colors
    required property ControlLook look
    required property AccountPageModel model
    readonly property bool loaded: model.load === AccountPageModel.Loaded || model.shownName !== ""
    spacing: 16

    LoadingMark {
        Layout.alignment: Qt.AlignHCenter
        visible: profile.model.load === AccountPageModel.Loading && !profile.loaded
        width: 40
        height: 40
        kind: LoadingMark.Working
        Accessible.role: Accessible.Animation
        Accessible.name: qsTrId("gettingReady")
    }

    WarningCard {
        Layout.fillWidth: true
        visible: profile.model.load === AccountPageModel.Failed
        colors: profile.colors
        text: profile.model.loadFailure
    }
    VarNoButton {
        objectName: "account-try-again"
        visible: profile.model.load === AccountPageModel.Failed
        look: profile.look
        kind: VarNoButton.Quiet
        text: qsTrId("tryAgain")
        onClicked: profile.model.reload()
    }

    SectionCard {
        Layout.fillWidth: true
        visible: profile.model.load === AccountPageModel.Loaded
        colors: profile.colors

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            NameBadge {
                colors: profile.colors
                name: profile.model.shownName
                photo: profile.model.photoUrl
                diameter: 56
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                VarNoLabel {
                    objectName: "account-name"
                    Layout.fillWidth: true
                    look: profile.look
                    textStyle: Metrics.TitleLarge
                    font.weight: Font.Bold
                    text: profile.model.shownName
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                StaffPill {
                    visible: profile.model.staff
                    colors: profile.colors
                }
            }
            VarNoButton {
                objectName: "account-edit-name"
                look: profile.look
                kind: VarNoButton.Quiet
                text: "✎"
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("accountYourName")
                Accessible.name: qsTrId("accountYourName")
                onClicked: nameDialog.open()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: photoColumn.implicitHeight + 24
            radius: 14
            color: "transparent"
            border.width: 1
            border.color: profile.colors.line
            ColumnLayout {
                id: photoColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 10
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    ItemDelegate {
                        objectName: "account-photo"
                        Layout.fillWidth: true
                        padding: 0
                        background: null
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        Accessible.onPressAction: clicked()
                        text: profile.model.hasPhoto ? qsTrId("accountChangePhoto") : qsTrId("accountAddPhoto")
                        onClicked: profile.model.pickPhoto()
                        contentItem: RowLayout {
                            spacing: 12
                            Label { text: "📷"; font.pixelSize: 20; Accessible.ignored: true }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                VarNoLabel {
                                    Layout.fillWidth: true
                                    look: profile.look
                                    textStyle: Metrics.TitleMedium
                                    text: profile.model.hasPhoto ? qsTrId("accountChangePhoto")
                                                                 : qsTrId("accountAddPhoto")
                                }
                                VarNoLabel {
                                    Layout.fillWidth: true
                                    look: profile.look
                                    textStyle: Metrics.BodySmall
                                    text: qsTrId("accountPhotoHelp")
                                }
                            }
                        }
                    }
                    VarNoButton {
                        objectName: "account-remove-photo"
                        visible: profile.model.hasPhoto
                        look: profile.look
                        kind: VarNoButton.Quiet
                        text: qsTrId("accountRemovePhoto")
                        onClicked: profile.model.removePhoto()
                    }
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: profile.colors.line }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        VarNoLabel {
                            Layout.fillWidth: true
                            look: profile.look
                            textStyle: Metrics.TitleMedium
                            text: qsTrId("accountShowPhoto")
                        }
                        VarNoLabel {
                            Layout.fillWidth: true
                            look: profile.look
                            textStyle: Metrics.BodySmall
                            text: qsTrId("accountShowPhotoHelp")
                        }
                    }
                    VarNoSwitch {
                        objectName: "account-show-photo"
                        checked: profile.model.showPhoto
                        Accessible.name: qsTrId("accountShowPhoto")
                        Accessible.onToggleAction: toggled()
                        Accessible.onPressAction: toggled()
                        onToggled: profile.model.setShowPhoto(!profile.model.showPhoto)
                    }
                }
            }
        }
    }

    VarNoLabel {
        Layout.fillWidth: true
        visible: profile.model.load === AccountPageModel.Loaded
        look: profile.look
        textStyle: Metrics.TitleMedium
        text: qsTrId("accountWaysIn")
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    SectionCard {
        Layout.fillWidth: true
        visible: profile.model.load === AccountPageModel.Loaded
        colors: profile.colors
        spacing: 10
        Repeater {
            model: profile.model.waysIn
            ColumnLayout {
                id: way
                required property string title
                required property string label
                Layout.fillWidth: true
                spacing: 2
                VarNoLabel {
                    Layout.fillWidth: true
                    look: profile.look
                    textStyle: Metrics.TitleMedium
                    text: way.title
                }
                VarNoLabel {
                    Layout.fillWidth: true
                    visible: way.label !== ""
                    look: profile.look
                    textStyle: Metrics.BodySmall
                    text: way.label
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    NameDialog {
        id: nameDialog
        parent: Overlay.overlay
        colors: profile.colors
        look: profile.look
        title: qsTrId("accountYourName")
        help: qsTrId("accountNameHelp")
        initial: profile.model.displayName
        onNamed: name => profile.model.setDisplayName(name)
    }
}
