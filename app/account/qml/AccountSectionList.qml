// The account page's sections in one card: the profile row shows the badge and the shown name, then the account's
// devices, entering this computer without approval and the history of such entries when the page has them. Wide, the chosen row is
// highlighted; narrow, each row ends with a chevron and opens its page.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

SectionCard {
    id: list
    required property ControlLook look
    required property AccountPageModel model
    required property bool wide
    required property string selected
    property bool devicesShown: false
    property bool unattendedShown: false
    property bool historyShown: false
    signal picked(string name)

    // A section named by its title alone; the rows are made below with the list's look and choice.
    component SectionRow: ItemDelegate {
        id: row
        required property string name
        required property string title
        required property VarNoColors colors
        required property ControlLook look
        required property bool wide
        required property string selected
        objectName: "account-section-" + name
        Layout.fillWidth: true
        highlighted: wide && selected === name
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.onPressAction: clicked()
        background: Rectangle {
            radius: 12
            color: row.highlighted ? row.colors.accentSoft : row.hovered ? row.colors.track : "transparent"
        }
        contentItem: RowLayout {
            spacing: 12
            VarNoLabel {
                Layout.fillWidth: true
                look: row.look
                textStyle: Metrics.TitleMedium
                text: row.title
            }
            VarNoLabel {
                visible: !row.wide
                look: row.look
                text: "›"
                font.pixelSize: 22
                Accessible.ignored: true
            }
        }
    }

    ItemDelegate {
        id: profileRow
        objectName: "account-section-profile"
        Layout.fillWidth: true
        highlighted: list.wide && list.selected === "profile"
        Accessible.role: Accessible.Button
        Accessible.name: qsTrId("accountProfile")
        Accessible.onPressAction: clicked()
        onClicked: list.picked("profile")
        background: Rectangle {
            radius: 12
            color: profileRow.highlighted ? list.colors.accentSoft : profileRow.hovered ? list.colors.track : "transparent"
        }
        contentItem: RowLayout {
            spacing: 12
            NameBadge {
                colors: list.colors
                name: list.model.shownName
                photo: list.model.photoUrl
                diameter: 40
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                VarNoLabel {
                    Layout.fillWidth: true
                    look: list.look
                    textStyle: Metrics.TitleMedium
                    text: qsTrId("accountProfile")
                }
                VarNoLabel {
                    Layout.fillWidth: true
                    visible: list.model.shownName !== ""
                    look: list.look
                    textStyle: Metrics.BodySmall
                    text: list.model.shownName
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                }
            }
            VarNoLabel {
                visible: !list.wide
                look: list.look
                text: "›"
                font.pixelSize: 22
                Accessible.ignored: true
            }
        }
    }

    SectionRow {
        visible: list.devicesShown
        name: "devices"
        title: qsTrId("myDevicesTitle")
        colors: list.colors
        look: list.look
        wide: list.wide
        selected: list.selected
        onClicked: list.picked(name)
    }
    SectionRow {
        visible: list.unattendedShown
        name: "unattended"
        title: qsTrId("unattendedTitle")
        colors: list.colors
        look: list.look
        wide: list.wide
        selected: list.selected
        onClicked: list.picked(name)
    }
    SectionRow {
        visible: list.historyShown
        name: "history"
        title: qsTrId("entryHistoryTitle")
        colors: list.colors
        look: list.look
        wide: list.wide
        selected: list.selected
        onClicked: list.picked(name)
    }
}
