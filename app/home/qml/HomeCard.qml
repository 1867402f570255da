// A card of the home page in one of three looks: accent (the idle share card), active (a share runs in it) or
// plain.
import QtQuick
import QtQuick.Layouts
import VarNo

Rectangle {
    id: card
    enum Look { Accent, Active, Plain }

    required property VarNoColors colors
    property int cardLook: HomeCard.Plain
    property real padding: 24
    default property alias content: column.data

    implicitHeight: column.implicitHeight + 2 * padding
    radius: 22
    color: cardLook === HomeCard.Accent ? colors.accentCard : cardLook === HomeCard.Active ? colors.accentSurface
                                                                                       : colors.surface
    border.width: cardLook === HomeCard.Active ? 2 : 1
    border.color: cardLook === HomeCard.Plain ? colors.line : colors.accent

    ColumnLayout {
        id: column
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: 16
    }
}
