// The program the user starts: one instance per user and display, the URL scheme, the main window with the UI.
#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

#include "command_line.h"
#include "main_window.h"
#include "scene_renderer.h"
#include "single_instance.h"
#include "url_scheme.h"
#include "varno/platform/broken_pipes.h"

Q_IMPORT_QML_PLUGIN(VarNoPlugin)

int main(int argc, char** argv) {
  varno::platform::ignore_broken_pipes();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VarNo"));
  QApplication::setOrganizationName(QStringLiteral("VarNo"));
  QApplication::setQuitOnLastWindowClosed(false);
  const QStringList arguments = application.arguments().mid(1);

  const QString base = varno::runner::instance_base_path();
  auto first = varno::runner::InstanceClaim::claim(base);
  if (!first) {
    if (!varno::runner::started_hidden(arguments))
      varno::runner::forward_to_first_instance(base, varno::runner::join_link_argument(arguments));
    return 0;
  }

  // Listening comes first: a link clicked while the window is still being made waits in the socket.
  first->listen();
  (void)varno::runner::register_url_scheme(varno::runner::user_applications_folder(),
                                           varno::runner::user_config_folder(),
                                           QApplication::applicationFilePath());

  varno::runner::choose_scene_renderer();
  varno::runner::MainWindow window({.arguments = arguments, .video = &varno::runner::bind_video_exports});
  window.create();
  window.serve(*first);
  QObject::connect(&window, &varno::runner::MainWindow::destroyed_window, &application, &QApplication::quit);
  return application.exec();
}
