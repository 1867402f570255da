#include "common/texts/languages.h"

#include <array>

namespace varno::app {
namespace {

constexpr std::array<const char*, 3> supported = {"en", "th", "lo"};

}  // namespace

QString language_code(const QString& locale_name) {
  const QLocale locale(locale_name);
  // QLocale falls back to the C locale for names it does not know; those match no language.
  if (locale.language() == QLocale::C) return {};
  return QLocale::languageToCode(locale.language());
}

QString device_language(const QStringList& preferred_locales) {
  for (const QString& name : preferred_locales) {
    const QString code = language_code(name);
    for (const char* language : supported)
      if (code == QLatin1String(language)) return code;
  }
  return QStringLiteral("en");
}

std::expected<std::unique_ptr<QTranslator>, QString> lookup_texts(const QLocale& locale) {
  const QString code = QLocale::languageToCode(locale.language());
  for (const char* language : supported) {
    if (code != QLatin1String(language)) continue;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral(":/i18n/varno_%1.qm").arg(code)))
      return std::unexpected(QStringLiteral("the texts of %1 are missing").arg(code));
    return translator;
  }
  return std::unexpected(QStringLiteral("texts failed to load the unsupported locale %1").arg(locale.name()));
}

}  // namespace varno::app
