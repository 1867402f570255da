#include "settings/appearance_setting.h"

#include <QMetaEnum>

#include "settings/settings_keys.h"

namespace varno::app {

AppearanceSetting::AppearanceSetting(QSettings& store, QObject* parent) : QObject(parent), store_(store) {
  bool ok = false;
  const int v = QMetaEnum::fromType<Appearance>().keyToValue(
      store.value(keys::appearance).toString().toLatin1().constData(), &ok);
  if (ok) value_ = static_cast<Appearance>(v);
}

QString AppearanceSetting::name() const {
  return QString::fromLatin1(QMetaEnum::fromType<Appearance>().valueToKey(static_cast<int>(value_)));
}

void AppearanceSetting::choose(Appearance appearance) {
  const bool differs = appearance != value_;
  value_ = appearance;
  if (differs) emit changed();
  store_.setValue(keys::appearance, name());
  store_.sync();
}

}  // namespace varno::app
