// The main window on a real X server with a window manager: its size, what closing does with and without a tray
// host, the quit flow, the title bar's look, the texts' scripts and the video texture's picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QQmlComponent>
#include <QScreen>
#include <QQuickItem>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextLayout>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <memory>
#include <vector>

#include "calllayer/session_starts.h"
#include "desktop_session.h"
#include "main_window.h"
#include "qt_test_app.h"
#include "window_waits.h"
#include "scene_renderer.h"
#include "signal_server_process.h"

namespace varno::runner {
namespace {

// The desktop comes before the application, which takes its display.
QApplication& desktop_app(bool tray_host) {
  static test::DesktopSession desktop;
  if (!desktop.ready()) throw std::runtime_error("no X server");
  if (tray_host) desktop.start_tray_host();
  QApplication& app = test::qt_app();
  choose_scene_renderer();
  return app;
}

template <class F>
bool wait_until(F done, int timeout_ms = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout_ms) return false;
    QTest::qWait(20);
  }
  return true;
}

QQuickItem* find_item(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = find_item(child, name)) return found;
  return nullptr;
}

WindowOptions options() {
  return {.arguments = {}, .video = {},
          .revealer = {.show_in_file_manager = [](const QString&, std::function<void()>) {}, .open_folder = {}}};
}

TEST(MainWindowDesktop, OpensAt1120By720AndClosingQuitsWithoutATrayHost) {
  desktop_app(false);
  MainWindow window(options());
  window.create();
  ASSERT_TRUE(test::exposed(&window.view()));
  EXPECT_EQ(window.view().size(), QSize(1120, 720));
  EXPECT_EQ(window.view().title(), "VarNo");
  // The frame, title bar included, is on screen at (10, 10); the client area lies inside it.
  ASSERT_TRUE(wait_until([&] { return !window.view().frameMargins().isNull(); }));
  EXPECT_TRUE(wait_until([&] { return window.view().frameGeometry().topLeft() == QPoint(10, 10); }))
      << window.view().frameGeometry().x() << "," << window.view().frameGeometry().y();
  EXPECT_GT(window.view().geometry().top(), 10);
  EXPECT_FALSE(window.tray().really_shown());
  QSignalSpy gone(&window, &MainWindow::destroyed_window);
  window.view().close();
  ASSERT_TRUE(gone.wait(30000));
}

TEST(MainWindowDesktop, StartedHiddenWithoutATrayHostShowsTheWindow) {
  desktop_app(false);
  WindowOptions hidden = options();
  hidden.arguments = {"--started-at-sign-in"};
  MainWindow window(std::move(hidden));
  window.create();
  EXPECT_FALSE(window.tray().really_shown());
  EXPECT_TRUE(test::exposed(&window.view()));
}

TEST(MainWindowDesktop, StartedHiddenWaitsBehindTheTrayIcon) {
  desktop_app(true);
  ASSERT_TRUE(wait_until([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
  WindowOptions hidden = options();
  hidden.arguments = {"--after-update"};
  MainWindow window(std::move(hidden));
  window.create();
  ASSERT_TRUE(window.tray().really_shown());
  ASSERT_TRUE(wait_until([&] { return window.shell().stage() != app::AppShell::Stage::Starting; }));
  EXPECT_FALSE(window.view().isVisible());
  window.tray().choose(TrayAction::open);
  EXPECT_TRUE(test::exposed(&window.view()));
}

TEST(MainWindowDesktop, ClosingHidesWhileTheTrayHostShowsTheIcon) {
  desktop_app(true);
  MainWindow window(options());
  window.create();
  ASSERT_TRUE(test::exposed(&window.view()));
  ASSERT_TRUE(wait_until([&] { return window.tray().really_shown(); }));
  QSignalSpy gone(&window, &MainWindow::destroyed_window);
  window.view().close();
  EXPECT_TRUE(wait_until([&] { return !window.view().isVisible(); }));
  EXPECT_EQ(gone.count(), 0);
  window.tray().choose(TrayAction::open);
  EXPECT_TRUE(test::exposed(&window.view()));
  window.tray().choose(TrayAction::quit);  // not sharing: the program ends at once
  ASSERT_TRUE(gone.wait(30000));
}

TEST(MainWindowDesktop, QuitWhileSharingLetsTheShareStopFirst) {
  desktop_app(false);
  for (bool ui_answers : {true, false}) {
    SCOPED_TRACE(ui_answers ? "the UI comes back" : "the UI never answers");
    MainWindow window(options());
    window.create();
    ASSERT_TRUE(test::exposed(&window.view()));
    auto& channel = static_cast<app::WindowChannel&>(window.window_channel());
    QSignalSpy stop(&channel, &app::WindowChannel::sharingBarStop);
    QSignalSpy gone(&window, &MainWindow::destroyed_window);
    channel.comeBack();  // neither quitting nor sharing: nothing
    channel.moveToBackground("Sharing with Ann");
    EXPECT_TRUE(window.tray().sharing());
    window.quit_request();
    EXPECT_EQ(stop.count(), 1);
    EXPECT_TRUE(window.quitting());
    QElapsedTimer timer;
    timer.start();
    if (ui_answers) channel.comeBack();
    ASSERT_TRUE(gone.wait(30000));
    if (!ui_answers) EXPECT_GE(timer.elapsed(), 2900);  // the 3 s limit, never earlier
  }
}

// After a change of language the share's greyed line and the tooltip take the new text, and a window that came
// back out of the tray stays where it is; the menu of each language is saved as a picture to be looked at.
TEST(MainWindowDesktop, ANewTrayTextLeavesTheWindowWhereItIs) {
  desktop_app(false);
  MainWindow window(options());
  window.create();
  ASSERT_TRUE(test::exposed(&window.view()));
  const QString shots = QStringLiteral(VARNO_BINARY_DIR "/screenshots");
  QDir().mkpath(shots);
  auto& channel = static_cast<app::WindowChannel&>(window.window_channel());
  channel.moveToBackground("Noy is controlling this device");
  EXPECT_TRUE(window.view().windowStates() & Qt::WindowMinimized);
  channel.bringToFront();  // an offer of files brings it out
  ASSERT_FALSE(window.view().windowStates() & Qt::WindowMinimized);
  struct Case {
    app::LanguageSetting::Language language;
    const char* name;
    const char* open;
    const char* text;
  };
  for (const Case& c : {Case{app::LanguageSetting::Language::Th, "th", "เปิด VarNo", "Noy กำลังควบคุมเครื่องนี้"},
                        Case{app::LanguageSetting::Language::Lo, "lo", "ເປີດ VarNo", "Noy ກຳລັງຄວບຄຸມເຄື່ອງນີ້"},
                        Case{app::LanguageSetting::Language::En, "en", "Open VarNo", "Noy is controlling this device"}}) {
    SCOPED_TRACE(c.name);
    window.shell().language()->choose(c.language);
    ASSERT_TRUE(wait_until([&] { return window.tray().menu_items()[4].text == QString::fromUtf8(c.open); }));
    channel.setTrayText(QString::fromUtf8(c.text));
    EXPECT_FALSE(window.view().windowStates() & Qt::WindowMinimized);
    EXPECT_EQ(window.tray().tip(), QString::fromUtf8(c.text));
    EXPECT_EQ(window.tray().menu_items()[2].text, QString::fromUtf8(c.text));
    QMenu& menu = window.tray().menu();
    menu.popup(QPoint(40, 40));
    ASSERT_TRUE(test::exposed(&menu));
    EXPECT_TRUE(menu.grab().save(shots + QStringLiteral("/tray-menu-sharing-%1.png").arg(c.name)));
    menu.close();
  }
}

TEST(MainWindowDesktop, ClientSizeAndFullScreen) {
  desktop_app(false);
  MainWindow window(options());
  window.create();
  ASSERT_TRUE(test::exposed(&window.view()));
  QWindow& view = window.view();
  auto& channel = window.window_channel();
  ASSERT_TRUE(wait_until([&] { return !view.frameMargins().isNull(); }));  // the window manager framed it
  // (Where the window manager then puts the frame is its own business; the sizes are ours.)
  channel.setClientSize(800, 600, false);
  EXPECT_TRUE(wait_until([&] { return view.size() == QSize(800, 600); }));
  // Smaller than the pages are laid out for: the window stops at its smallest.
  EXPECT_EQ(view.minimumSize(), QSize(320, 480));
  channel.setClientSize(200, 300, false);
  EXPECT_TRUE(wait_until([&] { return view.size() == QSize(320, 480); }))
      << view.size().width() << "x" << view.size().height();
  // Larger than the screen's work area: the outer size is the work area's.
  const QRect work = view.screen()->availableGeometry();
  channel.setClientSize(5000, 5000, true);
  EXPECT_TRUE(wait_until([&] { return view.frameGeometry().size() == work.size(); }))
      << view.frameGeometry().width() << "x" << view.frameGeometry().height();
  channel.setClientSize(800, 600, true);
  ASSERT_TRUE(wait_until([&] { return view.size() == QSize(800, 600); }));
  const QRect before = view.geometry();
  channel.setFullScreen(true);
  channel.setFullScreen(true);  // a second time does nothing
  EXPECT_TRUE(wait_until([&] { return view.geometry() == view.screen()->geometry(); }));
  channel.setClientSize(640, 480, false);  // ignored while full screen
  channel.setFullScreen(false);
  EXPECT_TRUE(wait_until([&] { return view.geometry() == before; }));
}

std::string title_bar_variant(QWindow& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11->connection();
  auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 18, "_GTK_THEME_VARIANT"), nullptr);
  auto* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, xcb_window_t(window.winId()), atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
  std::string value(static_cast<const char*>(xcb_get_property_value(reply)),
                    std::size_t(xcb_get_property_value_length(reply)));
  free(reply);
  free(atom);
  return value;
}

TEST(MainWindowDesktop, TitleBarFollowsTheAppearance) {
  desktop_app(false);
  MainWindow window(options());
  window.create();
  ASSERT_TRUE(test::exposed(&window.view()));
  ASSERT_TRUE(wait_until([&] { return window.shell().ready(); }));  // the look is echoed from then on
  window.shell().appearance()->choose(app::AppearanceSetting::Appearance::Dark);
  EXPECT_EQ(title_bar_variant(window.view()), "dark");
  window.shell().appearance()->choose(app::AppearanceSetting::Appearance::Light);
  EXPECT_EQ(title_bar_variant(window.view()), "light");
  EXPECT_FALSE(window.shell().theme()->dark());
}

// True when every glyph of the text exists in the fonts the text is drawn with: no empty boxes.
bool draws_every_glyph(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  for (const QGlyphRun& run : layout.glyphRuns())
    for (quint32 glyph : run.glyphIndexes())
      if (glyph == 0) return false;
  return !layout.glyphRuns().isEmpty();
}

TEST(MainWindowDesktop, ThaiAndLaoTextsShowTheirScripts) {
  desktop_app(false);
  MainWindow window(options());
  window.create();
  ASSERT_TRUE(test::exposed(&window.view()));
  const QString shots = QStringLiteral(VARNO_BINARY_DIR "/screenshots");
  QDir().mkpath(shots);
  struct Case {
    app::LanguageSetting::Language language;
    const char* name;
    const char* version_text;
  };
  for (const Case& c : {Case{app::LanguageSetting::Language::Th, "th", "เวอร์ชัน 1.0.4"},
                        Case{app::LanguageSetting::Language::Lo, "lo", "ເວີຊັນ 1.0.4"},
                        Case{app::LanguageSetting::Language::En, "en", "Version 1.0.4"}}) {
    SCOPED_TRACE(c.name);
    window.shell().language()->choose(c.language);
    QQuickItem* label = nullptr;
    ASSERT_TRUE(wait_until([&] {
      label = find_item(window.view().rootObject(), "home-version");
      return label && label->property("text").toString() == QString::fromUtf8(c.version_text);
    }));
    EXPECT_TRUE(draws_every_glyph(label->property("text").toString(), label->property("font").value<QFont>()));
    const QImage shot = window.view().grabWindow();
    EXPECT_EQ(shot.size(), QSize(1120, 720));
    EXPECT_TRUE(shot.save(shots + QStringLiteral("/home-%1.png").arg(c.name)));
  }
}

TEST(MainWindowDesktop, StartFailureShowsItsReasonInsteadOfABlankWindow) {
  desktop_app(false);
  struct Case {
    const char* name;
    std::filesystem::path library;
    const char* reason;
  };
  const QString shots = QStringLiteral(VARNO_BINARY_DIR "/screenshots");
  QDir().mkpath(shots);
  for (const Case& c : {Case{"missing", "/nonexistent/libvarno_bridge.so", "cannot load"},
                        Case{"other-hash", VARNO_OTHER_HASH_PATH, "69098042"}}) {
    SCOPED_TRACE(c.name);
    WindowOptions with_core = options();
    with_core.core_library = c.library;
    MainWindow window(std::move(with_core));
    window.create();
    ASSERT_TRUE(test::exposed(&window.view()));
    ASSERT_TRUE(wait_until([&] { return window.shell().failed(); }));
    EXPECT_EQ(window.shell().failure(), app::AppShell::Failure::CoreUnusable);
    EXPECT_TRUE(window.shell().failureDetail().contains(c.reason)) << window.shell().failureDetail().toStdString();
    // The reason is a sentence of the user's language; the English text is only the detail line.
    window.shell().language()->choose(app::LanguageSetting::Language::Th);
    QQuickItem* reason = nullptr;
    QQuickItem* detail = nullptr;
    ASSERT_TRUE(wait_until([&] {
      reason = find_item(window.view().rootObject(), "start-failure-reason");
      detail = find_item(window.view().rootObject(), "start-failure-detail");
      return reason && detail &&
             reason->property("text").toString() ==
                 QString::fromUtf8("ส่วนหนึ่งของ VarNo หายไป เสียหาย หรือมาจากเวอร์ชันอื่น");
    }));
    EXPECT_EQ(detail->property("text").toString(),
              QString::fromUtf8("รายละเอียด: ") + window.shell().failureDetail());
    EXPECT_TRUE(draws_every_glyph(reason->property("text").toString(), reason->property("font").value<QFont>()));
    EXPECT_TRUE(window.view().grabWindow().save(shots + QStringLiteral("/start-failure-%1-th.png").arg(c.name)));
  }
}

// The first frame waits only for the starting page's types: the ready app's pages are loaded once the core is
// ready, so a start whose core cannot be used never loads them. A component of a page the view has loaded already
// is ready at once; one of a page still to load is loading until the loader thread has read it.
TEST(MainWindowDesktop, TheReadyAppsPagesAreNotLoadedBeforeTheCoreIsReady) {
  desktop_app(false);
  WindowOptions with_core = options();
  with_core.core_library = "/nonexistent/libvarno_bridge.so";
  MainWindow window(std::move(with_core));
  window.create();
  ASSERT_TRUE(test::exposed(&window.view()));
  ASSERT_TRUE(wait_until([&] { return window.shell().failed(); }));
  ASSERT_TRUE(wait_until([&] { return find_item(window.view().rootObject(), "start-failure") != nullptr; }));
  QQmlComponent shown(window.view().engine(), QUrl(QStringLiteral("qrc:/VarNo/shell/qml/StartFailure.qml")),
                      QQmlComponent::Asynchronous);
  EXPECT_TRUE(shown.isReady()) << shown.status();
  std::vector<std::unique_ptr<QQmlComponent>> later;
  for (const char* page : {"qrc:/VarNo/shell/qml/AppPages.qml", "qrc:/VarNo/home/qml/HomePage.qml",
                           "qrc:/VarNo/viewer/qml/RemoteWorkspace.qml"}) {
    later.push_back(std::make_unique<QQmlComponent>(window.view().engine(), QUrl(QString::fromLatin1(page)),
                                                    QQmlComponent::Asynchronous));
    EXPECT_TRUE(later.back()->isLoading()) << page << ": " << later.back()->status();
  }
  // The window may go only once the loader thread is done with the pages.
  for (const auto& page : later) EXPECT_TRUE(wait_until([&] { return page->isReady(); })) << page->status();
}

// The signalling server's address reaches the core at start-up: a share started the way the UI starts one is
// registered at the local server the environment names, which gives it its link.
TEST(MainWindowDesktop, SharesGoThroughTheSignallingServerOfTheEnvironment) {
  desktop_app(false);
  test::SignalServerProcess server(VARNO_SIGNAL_SERVER_PATH);
  qputenv("VARNO_SIGNALLING_URL", QByteArray::fromStdString(server.url()));
  MainWindow window(options());
  window.create();
  ASSERT_TRUE(wait_until([&] { return window.shell().ready(); }));
  std::optional<app::Outcome<app::ShareHandleImpl, api::ShareFailure>> started;
  app::startShare(api::PeerInfo{.typed_name = "Ann"}, [&](auto r) { started.emplace(std::move(r)); });
  ASSERT_TRUE(wait_until([&] { return started.has_value(); }));
  ASSERT_TRUE(started->has_value()) << "the share did not start";
  const auto link = (*started)->link();
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->starts_with("https://varno.example/j/")) << *link;
  std::optional<app::Outcome<void, api::ShareFailure>> stopped;
  (*started)->stop([&](auto r) { stopped.emplace(std::move(r)); });
  EXPECT_TRUE(wait_until([&] { return stopped.has_value(); }));
}

}  // namespace
}  // namespace varno::runner
