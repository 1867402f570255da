#pragma once
// The keyboard language of this computer as the desktop switches it: one process-wide object whose `changes` fires
// each time the X keyboard's locked group (the layout the user switched to) changes. Off X11 it never fires.
#include <QAbstractNativeEventFilter>
#include <QObject>

#include <xcb/xcb.h>

namespace varno::app {

// Whether an X event tells that the keyboard's locked group changed; `xkb_event` is the XKB extension's event code.
[[nodiscard]] bool lockedGroupChanged(const xcb_generic_event_t& event, int xkb_event);

class DeviceLanguage : public QObject, private QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // The one instance, made at first use once the application exists; it lives as long as the process.
  static DeviceLanguage& instance();

 signals:
  void changes();

 private:
  DeviceLanguage();
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

  int xkb_event_ = -1;
};

}  // namespace varno::app
