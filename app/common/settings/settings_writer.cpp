#include "common/settings/settings_writer.h"

#include <QEvent>
#include <QMetaObject>
#include <QtDebug>

namespace varno::app {

SettingsWriter::SettingsWriter(QSettings& store)
    : QObject(&store), file_(store.fileName()), format_(store.format()) {
  thread_.setMaxThreadCount(1);
  // The thread ends with the writer, never on its own after a while idle, so that it never ends at a moment of
  // its own choosing, such as while the process exits.
  thread_.setExpiryTimeout(-1);
  store.installEventFilter(this);
}

SettingsWriter::~SettingsWriter() { thread_.waitForDone(); }

SettingsWriter& SettingsWriter::of(QSettings& store) {
  if (auto* writer = store.findChild<SettingsWriter*>(QString(), Qt::FindDirectChildrenOnly)) return *writer;
  return *new SettingsWriter(store);
}

void SettingsWriter::write_soon() {
  if (queued_.exchange(true)) return;  // the write not begun yet takes this value too
  // Handed over once the store's thread is back in its event loop: a write holds the lock of the file's values
  // while the disk syncs, and the rest of a burst must not wait for it.
  QMetaObject::invokeMethod(this, [this] { thread_.start([this] { write(); }); }, Qt::QueuedConnection);
}

void SettingsWriter::write() {
  queued_ = false;
  // Every store of one file in the program shares its values: this one writes all that the store was given.
  QSettings file(file_, format_);
  file.sync();
  if (file.status() != QSettings::NoError) qWarning() << "writing the settings failed:" << file_;
}

bool SettingsWriter::eventFilter(QObject* watched, QEvent* event) {
  // The store's own request to write its file, which it would carry out on its thread: the writer's writes serve.
  return event->type() == QEvent::UpdateRequest || QObject::eventFilter(watched, event);
}

}  // namespace varno::app
