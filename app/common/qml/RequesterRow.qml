// Who asks, or who is connected: a name badge beside the title, the staff pill and the details.
import QtQuick
import QtQuick.Layouts
import VarNo

SectionCard {
    id: row
    required property ControlLook look
    required property string title
    required property string details
    required property string badgeName
    // The requester's round picture's address; empty shows the badge's letter.
    property string photo: ""
    property bool staff: false

    RowLayout {
        Layout.fillWidth: true
        spacing: 14
        NameBadge {
            Layout.alignment: Qt.AlignTop
            colors: row.colors
            name: row.badgeName
            photo: row.photo
            diameter: 48
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            VarNoLabel {
                objectName: "share-requester-title"
                Layout.fillWidth: true
                look: row.look
                font.pixelSize: 17
                font.weight: Font.Bold
                text: row.title
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            StaffPill {
                visible: row.staff
                colors: row.colors
            }
            VarNoLabel {
                Layout.fillWidth: true
                look: row.look
                textStyle: Metrics.BodySmall
                text: row.details
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
