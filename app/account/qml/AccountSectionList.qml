// The account page's sections in one card, each row with its sign, its title and a second line: the profile's
// badge and shown name, the account's devices and how many there are, entering this computer without approval and
// whether it is on, and the history of such entries. A row reads as its title, with the second line as its
// description. Wide, the chosen row is highlighted; narrow, each row ends with a chevron and opens its page.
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
    property DeviceCards cards: null
    property Unattended unattended: null
    property bool devicesShown: false
    property bool unattendedShown: false
    property bool historyShown: false
    signal picked(string name)

    // One section: a sign (the badge, or an icon), the title and the second line, which is left out when empty.
    component SectionRow: ItemDelegate {
        id: row
        required property string name
        required property string title
        required property string detail
        required property VarNoColors colors
        required property ControlLook look
        required property bool wide
        required property string selected
        property string sign: ""
        property string badgeName: ""
        property string badgePhoto: ""
        objectName: "account-section-" + name
        Layout.fillWidth: true
        highlighted: wide && selected === name
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.description: detail
        Accessible.onPressAction: clicked()
        background: Rectangle {
            radius: 12
            color: row.highlighted ? row.colors.accentSoft : row.hovered ? row.colors.track : "transparent"
        }
        contentItem: RowLayout {
            spacing: 12
            NameBadge {
                visible: row.sign === ""
                colors: row.colors
                name: row.badgeName
                photo: row.badgePhoto
                diameter: 40
            }
            Label {
                visible: row.sign !== ""
                Layout.preferredWidth: 40
                horizontalAlignment: Text.AlignHCenter
                text: row.sign
                font.pixelSize: 22
                color: row.look.mutedText
                Accessible.ignored: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                VarNoLabel {
                    Layout.fillWidth: true
                    look: row.look
                    textStyle: Metrics.TitleMedium
                    text: row.title
                    Accessible.ignored: true
                }
                VarNoLabel {
                    objectName: row.objectName + "-detail"
                    Layout.fillWidth: true
                    visible: row.detail !== ""
                    look: row.look
                    textStyle: Metrics.BodySmall
                    color: row.look.mutedText
                    text: row.detail
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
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

    SectionRow {
        name: "profile"
        title: qsTrId("accountProfile")
        detail: list.model.shownName
        badgeName: list.model.shownName
        badgePhoto: list.model.photoUrl
        colors: list.colors
        look: list.look
        wide: list.wide
        selected: list.selected
        onClicked: list.picked(name)
    }
    SectionRow {
        visible: list.devicesShown
        name: "devices"
        title: qsTrId("myDevicesTitle")
        detail: list.cards !== null ? list.cards.countText : ""
        sign: "🖥"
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
        detail: list.unattended === null || !list.unattended.available ? ""
              : list.unattended.state === Unattended.On ? qsTrId("unattendedOn") : qsTrId("unattendedOff")
        sign: "🔓"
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
        detail: ""
        sign: "🕒"
        colors: list.colors
        look: list.look
        wide: list.wide
        selected: list.selected
        onClicked: list.picked(name)
    }
}
