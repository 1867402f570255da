#pragma once
// The program's one top-level window with the UI inside, and the hub of everything native: the channels, the tray
// icon, the files and the video texture. Closing it only hides it while a tray host shows the icon; the tray's
// Quit ends the program, giving a running share up to 3 s to stop first.
#include <QObject>
#include <QQuickView>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

#include "file_channel.h"
#include "sharing_tray.h"
#include "shell/app_shell.h"
#include "shell_channels.h"
#include "single_instance.h"
#include "video_texture.h"
#include "viewer/texture_registrar.h"
#include "window_channel.h"
#include "wire/version.h"

namespace varno::runner {

struct WindowOptions {
  QStringList arguments;        // the command line without the program
  std::filesystem::path core_library;  // empty: libvarno_bridge.so where the call layer usually finds it
  // Binds the core's video exports; called once the window has shown its first frame (empty: none).
  std::function<VideoExports()> video;
  Revealer revealer = desktop_revealer();
  // The program's own, for the tray's title.
  QString version = QString::fromUtf8(program_version.data(), static_cast<qsizetype>(program_version.size()));
};

class MainWindow : public QObject {
  Q_OBJECT
 public:
  explicit MainWindow(WindowOptions options, QObject* parent = nullptr);
  ~MainWindow() override;

  // Loads the UI and shows the window unless the program was started hidden.
  void create();
  // Takes the links and bring-to-front requests of later starts of the program; listens when the instance does
  // not yet.
  void serve(FirstInstance& instance);

  QQuickView& view() { return view_; }
  SharingTray& tray() { return *tray_; }
  app::AppShell& shell() { return *shell_; }
  LinksChannelImpl& links() { return *links_; }
  WindowChannelImpl& window_channel() { return *window_channel_; }
  TextsChannelImpl& texts_channel() { return *texts_channel_; }

  void bring_to_front();
  void come_back();
  void quit_request();
  void set_full_screen(bool on);
  void set_client_size(int width, int height, bool centre);
  void move_to_background(const QString& tray_text);
  // -1 follows the system's look, 0 light, 1 dark.
  void set_appearance_mode(int mode);
  [[nodiscard]] bool quitting() const { return quitting_; }

 signals:
  // The window is gone; the program ends.
  void destroyed_window();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void destroy_window();
  void place_frame();
  // Loads the core and its video exports: after the first frame, so that loading them does not delay it.
  void start_core();
  void update_title_bar();

  WindowOptions options_;
  QSettings store_;
  QQuickView view_;
  app::TextureRegistrar registrar_;
  std::unique_ptr<VideoTexture> video_;
  std::unique_ptr<FrameChannelImpl> frame_channel_;
  std::unique_ptr<SharingTray> tray_;
  std::unique_ptr<TextsChannelImpl> texts_channel_;
  std::unique_ptr<NoticeChannelImpl> notice_channel_;
  std::unique_ptr<WindowChannelImpl> window_channel_;
  std::unique_ptr<LinksChannelImpl> links_;
  std::unique_ptr<FileChannelImpl> files_;
  std::unique_ptr<app::AppShell> shell_;
  QTimer quit_timer_;
  bool quitting_ = false;
  bool destroying_ = false;
  bool core_started_ = false;
  bool framed_ = false;
  int appearance_mode_ = -1;
  bool full_screen_ = false;
  QRect saved_geometry_;
  Qt::WindowStates saved_states_;
};

}  // namespace varno::runner
