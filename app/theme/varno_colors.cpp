#include "theme/varno_colors.h"

#include <array>

namespace varno::app {
namespace {

struct Role {
  const char* name;
  QRgb light;
  QRgb dark;
};

// The light palette is near-white with dark text, the dark one near-black with light text. The light accent is
// also the product mark's tile.
constexpr std::array<Role, 33> roles = {{
    {"accent", 0xFF0B7A84, 0xFF4AABB4},
    {"primary", 0xFF0B7A84, 0xFF0E5F67},
    {"accentText", 0xFF0A5F67, 0xFF8FDCE2},
    {"accentSoft", 0xFFE3F3F4, 0xFF12343A},
    {"accentLine", 0xFF7CC3C9, 0xFF2F7B83},
    {"onAccent", 0xFFFFFFFF, 0xFFFFFFFF},
    {"onAccentButton", 0xFFFFFFFF, 0xFFE8F6F7},
    {"onAccentButtonText", 0xFF0B7A84, 0xFF0A4F56},
    {"accentDeep", 0xFF0A5F67, 0xFF0B4A51},
    {"onAccentDeep", 0xFFFFFFFF, 0xFFDDF3F5},
    {"warning", 0xFFB86E00, 0xFFF2B248},
    {"warningText", 0xFF7A4A00, 0xFFF6C879},
    {"warningSoft", 0xFFFFF1D9, 0xFF3A2C12},
    {"danger", 0xFFC62828, 0xFFFF8A80},
    {"dangerFill", 0xFFD32F2F, 0xFFB3261E},
    {"page", 0xFFF6F8F9, 0xFF101314},
    {"surface", 0xFFFFFFFF, 0xFF1A1E20},
    {"accentSurface", 0xFFEAF6F7, 0xFF16302F},
    {"track", 0xFFE9EEF0, 0xFF262B2E},
    {"line", 0xFFE1E6E8, 0xFF2C3235},
    {"lineStrong", 0xFFC3CBCF, 0xFF434A4E},
    {"lineMuted", 0xFFD5DCDF, 0xFF353B3E},
    {"inkFaint", 0xFFA3ADB2, 0xFF6B757A},
    {"ink", 0xFF182024, 0xFFECEFF1},
    {"inkSoft", 0xFF3E494F, 0xFFC4CCD0},
    {"inkMuted", 0xFF66737A, 0xFF97A2A8},
    {"warningCard", 0xFFFFF6E5, 0xFF2E2410},
    {"warningCardLine", 0xFFF3D39A, 0xFF5C4619},
    {"warningCardText", 0xFF6B4300, 0xFFF3D9A8},
    {"successText", 0xFF1B7A3A, 0xFF7BD494},
    {"dangerCard", 0xFFFDECEC, 0xFF33191A},
    {"dangerCardLine", 0xFFF2B8B5, 0xFF6B2B2A},
    {"dangerCardText", 0xFF8C1D18, 0xFFF6C4C1},
}};

}  // namespace

QVariantMap varno_colors(bool dark) {
  QVariantMap map;
  for (const Role& role : roles) map.insert(QLatin1String(role.name), QColor::fromRgba(dark ? role.dark : role.light));
  return map;
}

}  // namespace varno::app
