#include "scene_renderer.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace varno::runner {

bool software_scene_wanted(bool renderer_chosen, const QList<QByteArray>& x_extensions) {
  // A person or a test that names a renderer gets it.
  if (renderer_chosen) return false;
  // Hardware OpenGL on X11 comes through one of these: Mesa's drivers (DRI3, or DRI2 on older servers) or
  // NVIDIA's own.
  for (const char* name : {"DRI3", "DRI2", "NV-GLX"})
    if (x_extensions.contains(QByteArray(name))) return false;
  return true;
}

namespace {

QList<QByteArray> x_extensions(xcb_connection_t* connection) {
  const std::unique_ptr<xcb_list_extensions_reply_t, decltype(&std::free)> reply(
      xcb_list_extensions_reply(connection, xcb_list_extensions(connection), nullptr), &std::free);
  QList<QByteArray> names;
  if (!reply) return names;
  for (auto it = xcb_list_extensions_names_iterator(reply.get()); it.rem; xcb_str_next(&it))
    names.append(QByteArray(xcb_str_name(it.data), xcb_str_name_length(it.data)));
  return names;
}

}  // namespace

void choose_scene_renderer() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return;
  const bool chosen = qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
  if (software_scene_wanted(chosen, x_extensions(connection)))
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace varno::runner
