// A second start of the real program against a first instance in this process: what it forwards, and when it
// only brings the window to the front.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "home/incoming_links.h"
#include "home/remote_asker.h"
#include "main_window.h"
#include "qt_test_app.h"
#include "single_instance.h"

namespace varno::runner {
namespace {

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
      const QString path = dir_.filePath(folder);
      QDir().mkpath(path);
      QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      qputenv(folder, QFile::encodeName(path));
    }
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    test::qt_app();
  }

  static QProcessEnvironment offscreen_environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    return env;
  }

  static WindowOptions options() {
    return {.arguments = {}, .video = {},
            .revealer = {.show_in_file_manager = [](const QString&, std::function<void()>) {}, .open_folder = {}}};
  }

  // Runs a later start of the program and waits for it to end; its exit code. What it wrote to the terminal is
  // left in `said_`.
  int second_start(const QStringList& arguments) {
    QProcess second;
    second.setProcessEnvironment(offscreen_environment());
    QSignalSpy ended(&second, &QProcess::finished);
    second.start(QStringLiteral(VARNO_PROGRAM), arguments);
    if (!ended.wait(60000)) return -1;
    said_ = QString::fromUtf8(second.readAllStandardError());
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
  }

  QTemporaryDir dir_;
  QString said_;
};

// The link the UI holds: the home page's asker takes an arriving link to offer it, and a link it has not taken
// yet waits among the incoming links. Declining the offer leaves the next case nothing.
QString held_link(app::AppShell& shell) {
  const QString offered = shell.asker()->offeredLink();
  shell.asker()->declineLink();
  return offered.isEmpty() ? shell.links()->take() : offered;
}

TEST_F(InstanceTest, LaterStartsForwardTheirLinkAndRaiseTheWindow) {
  const QString base = instance_base_path();
  auto first = InstanceClaim::claim(base);
  ASSERT_TRUE(first);
  EXPECT_FALSE(InstanceClaim::claim(base));  // the lock is held
  MainWindow window(options());
  window.create();
  window.serve(*first);
  QSignalSpy raised(first.get(), &FirstInstance::bringToFront);
  QSignalSpy forwarded(first.get(), &FirstInstance::linkForwarded);
  QElapsedTimer timer;
  timer.start();
  while (!window.shell().ready() && timer.elapsed() < 60000) QTest::qWait(20);
  ASSERT_TRUE(window.shell().ready());

  struct Case {
    const char* name;
    QStringList arguments;
    int raises;
    const char* pending;  // the link the UI then holds; empty: none
  };
  const QString too_long = "varno://j/" + QString(4087, 'a');  // 4097 bytes
  for (const Case& c : std::initializer_list<Case>{
           {"a link", {"varno://j/123456789012#s3cret"}, 1, "https://varno.example/j/123456789012#s3cret"},
           {"started at sign-in", {"--started-at-sign-in", "varno://j/222222222222#x"}, 0, ""},
           {"after an update", {"varno://j/333333333333#y", "--after-update"}, 0, ""},
           {"a link of 4097 bytes", {too_long}, 1, ""},
           {"no link", {}, 1, ""},
       }) {
    SCOPED_TRACE(c.name);
    raised.clear();
    forwarded.clear();
    EXPECT_EQ(second_start(c.arguments), 0);
    // Started by hand, it tells the person why no second window comes; started by the system, it keeps quiet.
    EXPECT_EQ(said_.contains("already running"), c.raises > 0) << said_.toStdString();
    // A later start that raises the window sends its link first; wait for the raise, which comes last.
    if (c.raises > 0) {
      EXPECT_TRUE(raised.count() > 0 || raised.wait(60000));
    } else {
      // Nothing may arrive: a plain start afterwards proves that all before it has been read.
      EXPECT_EQ(second_start({}), 0);
      EXPECT_TRUE(raised.count() > 0 || raised.wait(60000));
      EXPECT_EQ(raised.count(), 1);
    }
    if (c.raises > 0) EXPECT_EQ(raised.count(), c.raises);
    EXPECT_EQ(held_link(window.shell()), QString::fromUtf8(c.pending));
    if (std::string_view(c.name) == "a link of 4097 bytes") EXPECT_EQ(forwarded.count(), 0);
  }
}

// A link clicked while the first instance is still starting (its lock taken, its window not made yet) reaches it.
TEST_F(InstanceTest, ALaterStartWhileTheFirstIsStartingIsNotLost) {
  const QString base = instance_base_path();
  auto first = InstanceClaim::claim(base);
  ASSERT_TRUE(first);
  QProcess second;
  second.setProcessEnvironment(offscreen_environment());
  second.start(QStringLiteral(VARNO_PROGRAM), {"varno://j/123456789012#early"});
  // The program's own order: listen, make the window, connect.
  first->listen();
  MainWindow window(options());
  window.create();
  window.serve(*first);
  QSignalSpy raised(first.get(), &FirstInstance::bringToFront);
  ASSERT_TRUE(raised.wait(60000));
  // The second start may have left already while the first was raised; waiting on it then answers false.
  ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(60000));
  EXPECT_EQ(second.exitCode(), 0);
  QElapsedTimer timer;
  timer.start();
  while (!window.shell().ready() && timer.elapsed() < 60000) QTest::qWait(20);
  ASSERT_TRUE(window.shell().ready());
  EXPECT_EQ(held_link(window.shell()), "https://varno.example/j/123456789012#early");
}

}  // namespace
}  // namespace varno::runner
