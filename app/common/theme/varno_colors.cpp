#include "common/theme/varno_colors.h"

namespace varno::app {

const Palette light_palette = {
    .accent = 0xFF0B7A84,
    .primary = 0xFF0B7A84,
    .accentText = 0xFF0A5F67,
    .accentSoft = 0xFFE3F3F4,
    .accentLine = 0xFF7CC3C9,
    .onAccent = 0xFFFFFFFF,
    .accentCard = 0xFF0B7A84,
    .onAccentButton = 0xFFFFFFFF,
    .onAccentButtonText = 0xFF0B7A84,
    .accentDeep = 0xFF0A5F67,
    .onAccentDeep = 0xFFFFFFFF,
    .warning = 0xFFB86E00,
    .warningText = 0xFF7A4A00,
    .warningSoft = 0xFFFFF1D9,
    .danger = 0xFFC62828,
    .dangerFill = 0xFFD32F2F,
    .page = 0xFFF6F8F9,
    .surface = 0xFFFFFFFF,
    .accentSurface = 0xFFEAF6F7,
    .track = 0xFFE9EEF0,
    .line = 0xFFE1E6E8,
    .lineStrong = 0xFFC3CBCF,
    .lineMuted = 0xFFD5DCDF,
    .inkFaint = 0xFFA3ADB2,
    .ink = 0xFF182024,
    .inkSoft = 0xFF3E494F,
    .inkMuted = 0xFF66737A,
    .warningCard = 0xFFFFF6E5,
    .warningCardLine = 0xFFF3D39A,
    .warningCardText = 0xFF6B4300,
    .successText = 0xFF1B7A3A,
    .dangerCard = 0xFFFDECEC,
    .dangerCardLine = 0xFFF2B8B5,
    .dangerCardText = 0xFF8C1D18,
};

const Palette dark_palette = {
    .accent = 0xFF4AABB4,
    .primary = 0xFF0E5F67,
    .accentText = 0xFF8FDCE2,
    .accentSoft = 0xFF12343A,
    .accentLine = 0xFF2F7B83,
    .onAccent = 0xFFFFFFFF,
    .accentCard = 0xFF0E5F67,
    .onAccentButton = 0xFFE8F6F7,
    .onAccentButtonText = 0xFF0A4F56,
    .accentDeep = 0xFF0B4A51,
    .onAccentDeep = 0xFFDDF3F5,
    .warning = 0xFFF2B248,
    .warningText = 0xFFF6C879,
    .warningSoft = 0xFF3A2C12,
    .danger = 0xFFFF8A80,
    .dangerFill = 0xFFB3261E,
    .page = 0xFF101314,
    .surface = 0xFF1A1E20,
    .accentSurface = 0xFF16302F,
    .track = 0xFF262B2E,
    .line = 0xFF2C3235,
    .lineStrong = 0xFF434A4E,
    .lineMuted = 0xFF353B3E,
    .inkFaint = 0xFF6B757A,
    .ink = 0xFFECEFF1,
    .inkSoft = 0xFFC4CCD0,
    .inkMuted = 0xFF97A2A8,
    .warningCard = 0xFF2E2410,
    .warningCardLine = 0xFF5C4619,
    .warningCardText = 0xFFF3D9A8,
    .successText = 0xFF7BD494,
    .dangerCard = 0xFF33191A,
    .dangerCardLine = 0xFF6B2B2A,
    .dangerCardText = 0xFFF6C4C1,
};

VarNoColors::VarNoColors(const Palette& palette, QObject* parent) : QObject(parent), palette_(&palette) {}

void VarNoColors::set(const Palette& palette) {
  if (&palette == palette_) return;
  palette_ = &palette;
  emit changed();
}

}  // namespace varno::app
