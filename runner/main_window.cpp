#include "main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QScreen>

#include "command_line.h"
#include "common/access/button_keys.h"
#include "common/access/item_access.h"
#include "common/access/text_field_access.h"
#include "common/marks/mark_painter.h"
#include "common/theme/metrics.h"
#include "common/theme/theme.h"
#include "devices/snapshot_images.h"
#include "title_bar_theme.h"
#include "window_fit.h"

namespace varno::runner {
namespace {

// Where the window's frame starts on the screen, and the client size it opens at where the screen has room.
constexpr QPoint frame_origin(10, 10);
constexpr QSize usual_size(1120, 720);

QRect work_area(const QWindow& window) {
  const QScreen* screen = window.screen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
}

QIcon product_icon() {
  QIcon icon;
  for (int side : {16, 22, 32, 48, 64, 128}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    app::paint_mark(painter, QSizeF(side, side), app::LoadingKind::person, 0, true);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

MainWindow::MainWindow(WindowOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      store_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("VarNo"), QStringLiteral("VarNo")) {
  quit_timer_.setSingleShot(true);
  quit_timer_.setInterval(3000);
  quit_timer_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire up to 5 % early
  connect(&quit_timer_, &QTimer::timeout, this, &MainWindow::destroy_window);
}

MainWindow::~MainWindow() {
  // The UI goes first: nothing in it may call a channel that is already gone.
  view_.setSource({});
  view_.engine()->clearComponentCache();
  shell_.reset();
  files_.reset();
  notice_channel_.reset();
  tray_.reset();
  window_channel_.reset();
  frame_channel_.reset();
  video_.reset();
}

void MainWindow::create() {
  QQuickStyle::setStyle(QStringLiteral("Material"));
  const QIcon icon = product_icon();
  view_.setTitle(QStringLiteral("VarNo"));
  view_.setIcon(icon);
  view_.setResizeMode(QQuickView::SizeRootObjectToView);
  // Narrower or lower than this, the pages would be cut.
  view_.setMinimumSize(QSize(app::Metrics::narrowestWindow(), app::Metrics::lowestWindow()));
  view_.setPosition(frame_origin);
  // The frame is not known yet: the client alone fits now, the whole window once the frame is there.
  view_.resize(fitted_client_size(usual_size, {}, frame_origin, work_area(view_)));
  view_.installEventFilter(this);
  // The VarNo module lives in the resources; its views in several folders find each other through it.
  view_.engine()->addImportPath(QStringLiteral("qrc:/"));

  video_ = std::make_unique<VideoTexture>(registrar_);
  frame_channel_ = std::make_unique<FrameChannelImpl>(video_->id());
  tray_ = std::make_unique<SharingTray>(
      SharingTray::Callbacks{
          .open = [this] { bring_to_front(); },
          .share_clipboard = [this] { emit static_cast<app::WindowChannel*>(window_channel_.get())->sharingBarClipboard(); },
          .send_files = [this] { emit window_channel_->sharingBarSendFiles(); },
          .stop_sharing = [this] { emit window_channel_->sharingBarStop(); },
          .quit = [this] { quit_request(); },
      },
      icon, tray_title(options_.version));
  texts_channel_ = std::make_unique<TextsChannelImpl>(*tray_);
  notice_channel_ = std::make_unique<NoticeChannelImpl>(*tray_);
  window_channel_ = std::make_unique<WindowChannelImpl>(*this, *tray_);
  links_ = std::make_unique<LinksChannelImpl>(join_link_argument(options_.arguments));
  files_ = std::make_unique<FileChannelImpl>(view_, options_.revealer);

  shell_ = std::make_unique<app::AppShell>(
      store_,
      app::Channels{.window = window_channel_.get(), .texts = texts_channel_.get(),
                    .notice = notice_channel_.get(), .links = links_.get(), .frame = frame_channel_.get(),
                    .files = files_.get()},
      registrar_, app::endpoints_from_environment());
  // The own devices' last pictures reach the views from the snapshot store, read as a view asks for one.
  view_.engine()->addImageProvider(app::snapshot_images, shell_->makeSnapshotImages());
  connect(shell_->texts(), &app::AppTexts::localeChanged, view_.engine(), &QQmlEngine::retranslate);
  connect(shell_.get(), &app::AppShell::quitRequested, this, &MainWindow::quit_request);
  view_.setInitialProperties({{QStringLiteral("shell"), QVariant::fromValue(shell_.get())}});
  // Hidden fields read as their dots on the accessibility bus, not as what was typed into them.
  app::installTextFieldAccess(*view_.engine());
  // A control that is off, or scrolled out of its area's view, reads so on the bus too.
  app::installItemAccess(*view_.engine());
  // Return and Enter press a focused button as Space does.
  app::installButtonKeys(*QCoreApplication::instance());
  view_.setSource(QUrl(QStringLiteral("qrc:/VarNo/shell/qml/VarNoApp.qml")));
  update_title_bar();
  // Started hidden, the window waits behind the tray icon; with no tray host to show the icon it would be out of
  // reach, so it shows.
  if (started_hidden(options_.arguments) && tray_->really_shown()) return start_core();
  connect(&view_, &QQuickWindow::frameSwapped, this, &MainWindow::start_core, Qt::QueuedConnection);
  view_.show();
}

void MainWindow::start_core() {
  if (std::exchange(core_started_, true)) return;
  disconnect(&view_, &QQuickWindow::frameSwapped, this, &MainWindow::start_core);
  if (options_.video) video_->bind(options_.video());
  shell_->start(options_.core_library);
}

void MainWindow::serve(FirstInstance& instance) {
  connect(&instance, &FirstInstance::linkForwarded, links_.get(), &LinksChannelImpl::forwarded);
  connect(&instance, &FirstInstance::bringToFront, this, &MainWindow::bring_to_front);
  instance.listen();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &view_ && !framed_ && (event->type() == QEvent::Expose || event->type() == QEvent::Move))
    place_frame();
  if (watched != &view_ || event->type() != QEvent::Close || destroying_) return false;
  // Hiding is safe only while the icon is really there to bring the window back; otherwise closing quits, so
  // the program never lingers without a way back to it.
  event->ignore();
  if (tray_ && tray_->really_shown())
    view_.hide();
  else
    destroy_window();
  return true;
}

void MainWindow::place_frame() {
  // The window manager's frame is known only once it has framed the window; the frame's corner, title bar
  // included, then goes where the window was asked to be, so that the title bar is on screen, and the window
  // shrinks where its frame would run past the screen's available area.
  const QMargins frame = view_.frameMargins();
  if (frame.isNull()) return;
  framed_ = true;
  view_.setPosition(frame_origin + QPoint(frame.left(), frame.top()));
  const QSize fitted = fitted_client_size(view_.size(), frame, frame_origin, work_area(view_));
  if (fitted != view_.size()) view_.resize(fitted);
}

void MainWindow::bring_to_front() {
  if (view_.windowStates() & Qt::WindowMinimized)
    view_.setWindowStates(view_.windowStates() & ~Qt::WindowMinimized);
  view_.show();
  view_.raise();
  view_.requestActivate();
}

void MainWindow::come_back() {
  if (quitting_) {
    destroy_window();
  } else if (tray_->sharing()) {
    tray_->end_sharing();
    bring_to_front();
  }
}

void MainWindow::quit_request() {
  if (!tray_->sharing()) {
    destroy_window();
    return;
  }
  quitting_ = true;
  emit window_channel_->sharingBarStop();
  quit_timer_.start();
}

void MainWindow::destroy_window() {
  if (destroying_) return;
  destroying_ = true;
  quit_timer_.stop();
  QMetaObject::invokeMethod(
      this,
      [this] {
        view_.hide();
        emit destroyed_window();
      },
      Qt::QueuedConnection);
}

void MainWindow::set_full_screen(bool on) {
  if (on == full_screen_) return;
  full_screen_ = on;
  if (on) {
    saved_geometry_ = view_.geometry();
    saved_states_ = view_.windowStates();
    view_.showFullScreen();
  } else {
    view_.setWindowStates(saved_states_ & ~Qt::WindowFullScreen);
    view_.setGeometry(saved_geometry_);
  }
}

void MainWindow::set_client_size(int width, int height, bool centre) {
  if (full_screen_) return;
  if (view_.windowStates() & Qt::WindowMaximized) view_.showNormal();
  // The channel speaks physical pixels; the window logical ones.
  const qreal ratio = view_.devicePixelRatio();
  const QMargins frame = view_.frameMargins();
  const QRect work = work_area(view_);
  const int outer_width = std::min(int(width / ratio) + frame.left() + frame.right(), work.width());
  const int outer_height = std::min(int(height / ratio) + frame.top() + frame.bottom(), work.height());
  const QRect present = view_.frameGeometry();
  int left = centre ? (present.left() + present.right() + 1 - outer_width) / 2 : present.left();
  int top = centre ? (present.top() + present.bottom() + 1 - outer_height) / 2 : present.top();
  left = std::clamp(left, work.left(), work.right() + 1 - outer_width);
  top = std::clamp(top, work.top(), work.bottom() + 1 - outer_height);
  view_.setFramePosition(QPoint(left, top));
  view_.resize(outer_width - frame.left() - frame.right(), outer_height - frame.top() - frame.bottom());
}

void MainWindow::move_to_background(const QString& tray_text) {
  tray_->start_sharing(tray_text);
  view_.showMinimized();
}

void MainWindow::set_appearance_mode(int mode) {
  appearance_mode_ = mode;
  update_title_bar();
}

void MainWindow::update_title_bar() {
  const bool dark = appearance_mode_ == -1 ? app::Theme::palette_is_dark() : appearance_mode_ == 1;
  set_title_bar_dark(view_, dark);
}

}  // namespace varno::runner
