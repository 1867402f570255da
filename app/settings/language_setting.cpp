#include "settings/language_setting.h"

#include <QMetaEnum>

#include "settings/settings_keys.h"

namespace varno::app {
namespace {

template <class E>
E from_name(const QString& text, E fallback) {
  bool ok = false;
  const int v = QMetaEnum::fromType<E>().keyToValue(text.toLatin1().constData(), &ok);
  return ok ? static_cast<E>(v) : fallback;
}

}  // namespace

LanguageSetting::LanguageSetting(QSettings& store, QObject* parent)
    : QObject(parent),
      store_(store),
      value_(from_name(store.value(keys::language).toString(), Language::system)) {}

QString LanguageSetting::name() const {
  return QString::fromLatin1(QMetaEnum::fromType<Language>().valueToKey(static_cast<int>(value_)));
}

std::optional<QLocale> LanguageSetting::locale() const {
  if (value_ == Language::system) return std::nullopt;
  return QLocale(name());
}

void LanguageSetting::choose(Language language) {
  const bool differs = language != value_;
  value_ = language;
  if (differs) emit changed();
  store_.setValue(keys::language, name());
  store_.sync();
}

}  // namespace varno::app
