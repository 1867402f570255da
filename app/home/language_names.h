#pragma once
// How the home page names the languages and looks the user can choose: each language by its own name, the same
// in every UI language, and the key each choice carries.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace varno::app {

// The setting's values in their order: system, English, Thai, Lao.
[[nodiscard]] QString languageKey(int language);
// "English", "ไทย" or "ລາວ"; empty for the system's choice.
[[nodiscard]] QString languageOwnName(int language);
// What the language pill shows: the chosen language's own name, or for the system's choice the own name of the
// language the UI is shown in ("en", "th", "lo"), or that code itself when it is none of the three.
[[nodiscard]] QString languageShown(int language, const QString& locale_name);
// The look's values in their order: system, light, dark.
[[nodiscard]] QString appearanceKey(int appearance);

class LanguageNames : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static QString key(int language) { return languageKey(language); }
  Q_INVOKABLE static QString own(int language) { return languageOwnName(language); }
  Q_INVOKABLE static QString shown(int language, const QString& locale_name) {
    return languageShown(language, locale_name);
  }
  Q_INVOKABLE static QString appearanceKey(int appearance) { return varno::app::appearanceKey(appearance); }
  // A small mark for the look: automatic, sun or moon.
  Q_INVOKABLE static QString appearanceMark(int appearance);
};

}  // namespace varno::app
