#include "title_bar_theme.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstring>

namespace varno::runner {

void set_title_bar_dark(QWindow& window, bool dark) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return;
  const char name[] = "_GTK_THEME_VARIANT";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
  xcb_intern_atom_reply_t* utf8 = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 11, "UTF8_STRING"),
                                                        nullptr);
  if (atom && utf8) {
    const char* value = dark ? "dark" : "light";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), atom->atom, utf8->atom, 8,
                        std::uint32_t(std::strlen(value)), value);
    xcb_flush(connection);
  }
  free(atom);
  free(utf8);
}

}  // namespace varno::runner
