// The account page's sections in one card: the profile row shows the badge and the shown name. Wide, the chosen
// row is highlighted; narrow, each row ends with a chevron and opens its page.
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
    signal picked(string name)

    padding: 6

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
}
