#include "common/texts/app_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

#include "common/texts/language_news.h"
#include "common/texts/languages.h"

namespace varno::app {

AppTexts::AppTexts(LanguageSetting& setting, std::function<QStringList()> preferred, QString qt_translations,
                   QObject* parent)
    : QObject(parent), setting_(setting), preferred_(std::move(preferred)), qt_translations_(std::move(qt_translations)) {
  connect(&setting_, &LanguageSetting::changed, this, &AppTexts::apply);
  apply();
}

AppTexts::~AppTexts() {
  if (translator_) QCoreApplication::removeTranslator(translator_.get());
  if (qt_translator_) QCoreApplication::removeTranslator(qt_translator_.get());
}

QString AppTexts::qt_translations_folder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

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
  if (qt_translator_) QCoreApplication::removeTranslator(qt_translator_.get());
  qt_translator_ = std::make_unique<QTranslator>();
  if (qt_translator_->load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"), qt_translations_))
    QCoreApplication::installTranslator(qt_translator_.get());
  else
    qt_translator_.reset();
  QLocale::setDefault(QLocale(code));
  locale_name_ = code;
  emit localeChanged();
  emit LanguageNews::instance().changed();
}

}  // namespace varno::app
