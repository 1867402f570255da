#include "common/texts/app_texts.h"

#include <QCoreApplication>
#include <QLocale>

#include "common/texts/languages.h"

namespace varno::app {

AppTexts::AppTexts(LanguageSetting& setting, std::function<QStringList()> preferred, QObject* parent)
    : QObject(parent), setting_(setting), preferred_(std::move(preferred)) {
  connect(&setting_, &LanguageSetting::changed, this, &AppTexts::apply);
  apply();
}

AppTexts::~AppTexts() {
  if (translator_) QCoreApplication::removeTranslator(translator_.get());
}

void AppTexts::apply() {
  const auto chosen = setting_.locale();
  const QString code = chosen ? QLocale::languageToCode(chosen->language()) : device_language(preferred_());
  if (code == locale_name_) return;
  auto texts = lookup_texts(QLocale(code));
  // Only the three supported languages are ever asked for, and their texts are built in.
  if (!texts) qFatal("%s", qPrintable(texts.error()));
  if (translator_) QCoreApplication::removeTranslator(translator_.get());
  translator_ = std::move(*texts);
  QCoreApplication::installTranslator(translator_.get());
  locale_name_ = code;
  emit localeChanged();
}

}  // namespace varno::app
