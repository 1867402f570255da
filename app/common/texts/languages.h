#pragma once
// Which of the UI's three languages to use, and the translator that puts it in force.
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <expected>
#include <memory>

namespace varno::app {

// The language code of a locale name, with deprecated codes read as their current ones ("iw" reads as "he").
[[nodiscard]] QString language_code(const QString& locale_name);

// The language for the device's preferred locales, in their order: the first whose code is "en", "th" or "lo";
// English when none is.
[[nodiscard]] QString device_language(const QStringList& preferred_locales);

// The compiled texts of a supported locale ("en", "th", "lo" by language code); an error naming any other.
[[nodiscard]] std::expected<std::unique_ptr<QTranslator>, QString> lookup_texts(const QLocale& locale);

}  // namespace varno::app
