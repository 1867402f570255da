#include "home/language_names.h"

#include <array>

namespace varno::app {
namespace {

constexpr std::array<const char*, 4> language_keys = {"system", "en", "th", "lo"};
constexpr std::array<const char*, 4> own_names = {"", "English", "ไทย", "ລາວ"};
constexpr std::array<const char*, 3> appearance_keys = {"system", "light", "dark"};
constexpr std::array<const char*, 3> appearance_marks = {"◐", "☀", "☾"};

template <std::size_t N>
QString at(const std::array<const char*, N>& table, int index) {
  if (index < 0 || index >= static_cast<int>(N)) return {};
  return QString::fromUtf8(table[static_cast<std::size_t>(index)]);
}

}  // namespace

QString languageKey(int language) { return at(language_keys, language); }

QString languageOwnName(int language) { return at(own_names, language); }

QString languageShown(int language, const QString& locale_name) {
  if (language != 0) return languageOwnName(language);
  for (int i = 1; i < static_cast<int>(language_keys.size()); ++i)
    if (locale_name == QLatin1String(language_keys[static_cast<std::size_t>(i)])) return languageOwnName(i);
  return locale_name;
}

QString appearanceKey(int appearance) { return at(appearance_keys, appearance); }

QString LanguageNames::appearanceMark(int appearance) { return at(appearance_marks, appearance); }

}  // namespace varno::app
