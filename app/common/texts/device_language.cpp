#include "common/texts/device_language.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// The XKB header names a member `explicit`, a word C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace varno::app {

bool lockedGroupChanged(const xcb_generic_event_t& event, int xkb_event) {
  if ((event.response_type & 0x7f) != xkb_event) return false;
  const auto& xkb = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
  return xkb.xkbType == XCB_XKB_STATE_NOTIFY && (xkb.changed & XCB_XKB_STATE_PART_GROUP_LOCK) != 0;
}

DeviceLanguage& DeviceLanguage::instance() {
  static auto* language = new DeviceLanguage;  // never destroyed: the application may still deliver events at exit
  return *language;
}

// Qt's own X keyboard already asks for the XKB state events; this only listens in on them.
DeviceLanguage::DeviceLanguage() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  // Another platform (off screen, Wayland) answers with the interface but no connection.
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return;
  const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
  if (!xkb || !xkb->present) return;
  xkb_event_ = xkb->first_event;
  qGuiApp->installNativeEventFilter(this);
}

bool DeviceLanguage::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type == "xcb_generic_event_t" && lockedGroupChanged(*static_cast<const xcb_generic_event_t*>(message), xkb_event_))
    emit changes();
  return false;  // Qt's keyboard follows the change as well
}

}  // namespace varno::app
