#pragma once
// Writes a settings store's file on a thread of its own: the disk's sync can take long, and the window's thread
// must not wait for it. The writer lives as a child of the store and keeps the store from writing the file on the
// store's own thread as well; the store holds every value at once, and its file follows.
#include <QObject>
#include <QSettings>
#include <QString>
#include <QThreadPool>

#include <atomic>

namespace varno::app {

class SettingsWriter : public QObject {
  Q_OBJECT

 public:
  explicit SettingsWriter(QSettings& store);
  // Waits for the write in flight; a store that goes with a write not handed over yet writes it itself, so that
  // nothing is lost when the program quits.
  ~SettingsWriter() override;

  // The store's writer, made on first use.
  static SettingsWriter& of(QSettings& store);
  // Writes what the store holds into its file soon: a burst of values makes one write or a few, the last value
  // always among them.
  void write_soon();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void write();

  const QString file_;
  const QSettings::Format format_;
  std::atomic<bool> queued_{false};  // a write is handed over and not begun
  QThreadPool thread_;               // one thread: the writes keep their order
};

}  // namespace varno::app
