#include "common/settings/appearance_setting.h"

#include <array>

#include "common/settings/settings_keys.h"

namespace varno::app {
namespace {

constexpr std::array<const char*, 3> appearance_names = {"system", "light", "dark"};

}  // namespace

AppearanceSetting::AppearanceSetting(QSettings& store, QObject* parent)
    : StoredChoice(store, keys::appearance, appearance_names, parent) {}

}  // namespace varno::app
