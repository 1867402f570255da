#include "unattended/clipboard_on_entry.h"

#include "unattended/unattended.h"

namespace varno::app {

bool ClipboardOnEntry::shared() const { return clipboardOnEntry(store_); }

void ClipboardOnEntry::share(bool on) {
  if (on == shared()) return;
  setClipboardOnEntry(store_, on);
  emit changed();
}

}  // namespace varno::app
