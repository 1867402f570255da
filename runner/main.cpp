// The program the user starts: one instance per user and display, the URL scheme, the main window with the UI.
#include <sys/prctl.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

#include "command_line.h"
#include "main_window.h"
#include "scene_renderer.h"
#include "single_instance.h"
#include "url_scheme.h"
#include "varno/platform/broken_pipes.h"
#include "varno/platform/termination_requests.h"

Q_IMPORT_QML_PLUGIN(VarNoPlugin)

int main(int argc, char** argv) {
  varno::platform::ignore_broken_pipes();
  // Other processes of the user may then neither read nor write this one's memory through /proc or a debugger:
  // the service trusts this program only as long as nothing but its own code runs in it.
  ::prctl(PR_SET_DUMPABLE, 0);
  // For the same trust Qt loads QML and plugins only from where it was installed: these would let the user's own
  // files run inside the program, QML's JavaScript without any executable mapping the service could see.
  for (const char* search : {"QML_IMPORT_PATH", "QML2_IMPORT_PATH", "QML_PLUGIN_PATH", "QT_PLUGIN_PATH",
                             "QT_QPA_PLATFORM_PLUGIN_PATH"})
    qunsetenv(search);
  // Qt holds a window's redraw back for 5 ms after it is asked for, to gather more changes into it; each remote
  // picture would reach the screen that much later. The window redraws on the event loop's next pass instead.
  if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VarNo"));
  QApplication::setOrganizationName(QStringLiteral("VarNo"));
  QApplication::setQuitOnLastWindowClosed(false);
  const QStringList arguments = application.arguments().mid(1);

  const auto base = varno::runner::instance_base_path();
  auto first = varno::runner::InstanceClaim::claim(base);
  if (!first) {
    if (!varno::runner::started_hidden(arguments)) {
      varno::runner::forward_to_first_instance(*base, varno::runner::join_link_argument(arguments));
      // Someone who started it from a terminal would otherwise see it end without a word.
      std::fputs("VarNo is already running; its window was brought to the front.\n", stderr);
    }
    return 0;
  }

  // The session's end quits the first instance as the tray's Quit does, so that what quitting cleans up is cleaned
  // up. Where the signal cannot be taken, it ends the program at once, as it always did.
  const auto terminations = varno::platform::take_termination_requests();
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
  // A signal that came while the window was made has waited in the descriptor.
  std::unique_ptr<QSocketNotifier> terminated;
  if (terminations) {
    terminated = std::make_unique<QSocketNotifier>(*terminations, QSocketNotifier::Read);
    QObject::connect(terminated.get(), &QSocketNotifier::activated, &window, [&window, &terminated] {
      terminated->setEnabled(false);
      window.quit_request();
    });
  }
  return application.exec();
}
