// The window every screenshot scene stands in: the app's own font and Material colours, taken from the theme, as
// the app's root sets them.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import VarNo

ApplicationWindow {
    required property Theme theme

    visible: true
    font.capitalization: Font.MixedCase
    Material.theme: theme.dark ? Material.Dark : Material.Light
    Material.accent: theme.colors.accent
    Material.background: theme.colors.page
    Material.foreground: theme.colors.ink
}
