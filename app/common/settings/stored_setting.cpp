#include "common/settings/stored_setting.h"

#include "common/settings/settings_writer.h"

namespace varno::app {

QVariant read_setting(const QSettings& store, const char* key, const QVariant& fallback) {
  return store.value(QLatin1String(key), fallback);
}

void write_setting(QSettings& store, const char* key, const QVariant& value) {
  store.setValue(QLatin1String(key), value);
  SettingsWriter::of(store).write_soon();
}

StoredChoice::StoredChoice(QSettings& store, const char* key, std::span<const char* const> names, QObject* parent)
    : QObject(parent), store_(store), key_(key), names_(names) {
  const QString stored = read_setting(store_, key_).toString();
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (stored == QLatin1String(names_[i])) index_ = int(i);
}

void StoredChoice::choose_index(int index) {
  if (index < 0 || std::size_t(index) >= names_.size()) return;
  const bool differs = index != index_;
  index_ = index;
  if (differs) emit changed();
  write_setting(store_, key_, name());
}

}  // namespace varno::app
