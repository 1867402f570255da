#include "common/settings/language_setting.h"

#include <array>

#include "common/settings/settings_keys.h"

namespace varno::app {
namespace {

constexpr std::array<const char*, 4> language_names = {"system", "en", "th", "lo"};

}  // namespace

LanguageSetting::LanguageSetting(QSettings& store, QObject* parent)
    : StoredChoice(store, keys::language, language_names, parent) {}

std::optional<QLocale> LanguageSetting::locale() const {
  if (value() == Language::System) return std::nullopt;
  return QLocale(name());
}

}  // namespace varno::app
