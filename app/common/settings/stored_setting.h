#pragma once
// The one way the UI reads and writes its per-user settings: values under the keys of settings_keys.h, kept in the
// store at once and in its file soon after, and choices among a fixed list of stored names.
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <span>

namespace varno::app {

// The stored value of `key`, or `fallback` when it is not there.
[[nodiscard]] QVariant read_setting(const QSettings& store, const char* key, const QVariant& fallback = {});
// Stores the value at once; its file follows from another thread (settings_writer.h), before the store goes.
void write_setting(QSettings& store, const char* key, const QVariant& value);

// A choice stored as one of a fixed list of names; the position in the list is the choice. A stored text that
// names none of them (or no text) reads as the first.
class StoredChoice : public QObject {
  Q_OBJECT

 public:
  StoredChoice(QSettings& store, const char* key, std::span<const char* const> names, QObject* parent = nullptr);

  // The stored name of the choice in force.
  [[nodiscard]] QString name() const { return QString::fromLatin1(names_[index_]); }

 signals:
  void changed();

 protected:
  [[nodiscard]] int index() const { return index_; }
  // Takes effect at once (listeners are told only when it differs), then is stored.
  void choose_index(int index);

 private:
  QSettings& store_;
  const char* key_;
  std::span<const char* const> names_;
  int index_ = 0;
};

}  // namespace varno::app
