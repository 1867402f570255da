#pragma once
// The texts in force: the chosen language, or the device's when the choice is "system". A change installs the
// new language's translator, so every text read afterwards (C++ qtTrId, QML qsTrId after the engine's
// retranslation) is in the new language; it also makes the language the default locale (dates and numbers) and
// installs Qt's own translations of it where they are installed.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

#include "common/settings/language_setting.h"

namespace varno::app {

class AppTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(QString localeName READ localeName NOTIFY localeChanged)

 public:
  // `preferred` answers the device's preferred locales each time the language is worked out; Qt's translations
  // ("qtbase_th.qm" and the like) are looked for in `qt_translations`.
  AppTexts(LanguageSetting& setting, std::function<QStringList()> preferred,
           QString qt_translations = qt_translations_folder(), QObject* parent = nullptr);
  ~AppTexts() override;

  // "en", "th" or "lo".
  [[nodiscard]] QString localeName() const { return locale_name_; }
  // Whether Qt's own translations of the language in force were found.
  [[nodiscard]] bool qtTranslated() const { return qt_translator_ != nullptr; }

  // Where Qt's translations are installed.
  [[nodiscard]] static QString qt_translations_folder();

 signals:
  void localeChanged();

 private:
  void apply();

  LanguageSetting& setting_;
  std::function<QStringList()> preferred_;
  QString qt_translations_;
  std::unique_ptr<QTranslator> translator_;
  std::unique_ptr<QTranslator> qt_translator_;
  QString locale_name_;
};

}  // namespace varno::app
