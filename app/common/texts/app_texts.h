#pragma once
// The texts in force: the chosen language, or the device's when the choice is "system". A change installs the
// new language's translator, so every text read afterwards (C++ qtTrId, QML qsTrId after the engine's
// retranslation) is in the new language.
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
  // `preferred` answers the device's preferred locales each time the language is worked out.
  AppTexts(LanguageSetting& setting, std::function<QStringList()> preferred, QObject* parent = nullptr);
  ~AppTexts() override;

  // "en", "th" or "lo".
  [[nodiscard]] QString localeName() const { return locale_name_; }

 signals:
  void localeChanged();

 private:
  void apply();

  LanguageSetting& setting_;
  std::function<QStringList()> preferred_;
  std::unique_ptr<QTranslator> translator_;
  QString locale_name_;
};

}  // namespace varno::app
