// A second start of the real program against a first instance in this process: what it forwards, and when it
// only brings the window to the front.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJSEngine>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "home/incoming_links.h"
#include "home/remote_asker.h"
#include "daemon/mapped_code.h"
#include "main_window.h"
#include "qt_test_app.h"
#include "single_instance.h"
#include "xvfb.h"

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

// The link the UI holds: the home page's link taker takes an arriving link to offer it, and a link it has not
// taken yet waits among the incoming links. Declining the offer leaves the next case nothing.
QString held_link(app::AppShell& shell) {
  const QString offered = shell.linkTaker()->offeredLink();
  shell.linkTaker()->decline();
  return offered.isEmpty() ? shell.links()->take() : offered;
}

TEST_F(InstanceTest, LaterStartsForwardTheirLinkAndRaiseTheWindow) {
  const auto base = instance_base_path();
  ASSERT_TRUE(base);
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

// Leaves the calling process without any capability, now and after an exec, so that only the user's rights
// count. Without them root is like any other user, and a prober needs as few capabilities as its target.
void drop_capabilities() {
  for (int cap = 0; ::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) >= 0; ++cap) (void)::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
  __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
  __user_cap_data_struct none[2]{};
  (void)::syscall(SYS_capset, &header, none);
}

// Whether another process of the user, as powerless as the program, may open the program's /proc/PID/environ,
// which like its memory is open only to whoever may trace it.
bool others_of_the_user_can_look_inside(qint64 pid) {
  const std::string environ = "/proc/" + std::to_string(pid) + "/environ";
  const pid_t child = ::fork();
  if (child == 0) {
    drop_capabilities();
    ::_exit(::open(environ.c_str(), O_RDONLY | O_CLOEXEC) >= 0 ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) ADD_FAILURE() << "no look";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts the real program as the first instance, without capabilities, and waits until it listens for later
// starts, which it does right after it has started.
void start_until_listening(QProcess& program, const QProcessEnvironment& environment) {
  program.setProcessEnvironment(environment);
  program.setChildProcessModifier(drop_capabilities);
  program.start(QStringLiteral(VARNO_PROGRAM), {});
  ASSERT_TRUE(program.waitForStarted(60000));
  const auto base = instance_base_path();
  ASSERT_TRUE(base);
  const QString socket = *base + QStringLiteral(".socket");
  QElapsedTimer timer;
  timer.start();
  while (!QFile::exists(socket) && timer.elapsed() < 60000) QTest::qWait(20);
  ASSERT_TRUE(QFile::exists(socket));
}

// The program's executable memory as the service's caller check judges it, with the file systems it sees.
bool runs_only_code_users_cannot_write(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  QFile mountinfo(QStringLiteral("/proc/%1/mountinfo").arg(pid));
  const auto memory_files = service::memory_file_device();
  if (!maps.open(QIODevice::ReadOnly) || !mountinfo.open(QIODevice::ReadOnly) || !memory_files) return false;
  const QByteArray text = maps.readAll();
  const QByteArray table = mountinfo.readAll();
  const auto mounts = service::parse_mount_table(std::string_view(table.constData(), table.size()));
  if (!mounts) return false;
  return service::maps_run_only_code_users_cannot_write(
      std::string_view(text.constData(), text.size()), *memory_files, *mounts,
      [pid](std::string_view range) { return service::mapped_file(static_cast<pid_t>(pid), range); });
}

// Whether the process has executable memory that is no file: what a just-in-time compiler makes, in an anonymous
// mapping or a memory file.
bool made_machine_code(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  if (!maps.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 5 || fields[1].size() < 3 || fields[1][2] != 'x') continue;
    if (fields.size() == 5 || fields[5].startsWith("/memfd:")) return true;
  }
  return false;
}

// Waits until the program has loaded the core library, which it does once the window has shown its first frame,
// that is once its QML has run.
bool core_loaded(QProcess& program) {
  const auto loaded = [&] {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libvarno_bridge.so");
  };
  QElapsedTimer timer;
  timer.start();
  while (!loaded() && timer.elapsed() < 60000) QTest::qWait(20);
  return loaded();
}

// What the program loads before its first frame is what it waits for: the message library is the core's alone and
// comes with the core, after the first frame. The dynamic loader lists what the program loads at its start.
TEST_F(InstanceTest, TheProgramStartsWithoutTheCoresMessageLibrary) {
  QProcessEnvironment environment = offscreen_environment();
  environment.insert("LD_TRACE_LOADED_OBJECTS", "1");
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(VARNO_PROGRAM), {});
  ASSERT_TRUE(program.waitForFinished(60000));
  const QByteArray loaded = program.readAllStandardOutput();
  EXPECT_TRUE(loaded.contains("libQt6Quick.so")) << loaded.toStdString();
  EXPECT_FALSE(loaded.contains("libprotobuf")) << loaded.toStdString();
}

TEST_F(InstanceTest, OtherProcessesOfTheUserCannotLookInsideTheProgram) {
  QProcess program;
  ASSERT_NO_FATAL_FAILURE(start_until_listening(program, offscreen_environment()));
  EXPECT_FALSE(others_of_the_user_can_look_inside(program.processId()));
  program.kill();
  program.waitForFinished(60000);
}

// QML's compiler makes machine code for a function at its first call, into a memory file, as its regular
// expressions' does after a few matches.
TEST_F(InstanceTest, TheProgramWithQmlCompiledToMachineCodePassesTheCallerCheck) {
  QProcessEnvironment environment = offscreen_environment();
  environment.insert("QV4_JIT_CALL_THRESHOLD", "0");
  QProcess program;
  ASSERT_NO_FATAL_FAILURE(start_until_listening(program, environment));
  ASSERT_TRUE(core_loaded(program));
  EXPECT_TRUE(made_machine_code(program.processId()));
  EXPECT_TRUE(runs_only_code_users_cannot_write(program.processId()));
  program.kill();
  program.waitForFinished(60000);
}

// OpenGL drawn in software, as on machines without a graphics card: Mesa compiles its shaders to machine code.
TEST_F(InstanceTest, TheProgramDrawingWithSoftwareOpenGlPassesTheCallerCheck) {
  auto xvfb = platform::test_support::Xvfb::start(1280, 800);
  ASSERT_TRUE(xvfb);
  QProcessEnvironment environment = offscreen_environment();
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.insert("DISPLAY", QString::fromStdString(xvfb->name()));
  environment.insert("QSG_RHI_BACKEND", "opengl");
  environment.insert("LIBGL_ALWAYS_SOFTWARE", "1");
  // The program's instance socket is named after its display.
  qputenv("DISPLAY", QByteArray::fromStdString(xvfb->name()));
  QProcess program;
  ASSERT_NO_FATAL_FAILURE(start_until_listening(program, environment));
  ASSERT_TRUE(core_loaded(program));
  QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  EXPECT_TRUE(maps.readAll().contains("/swrast_dri.so")) << "Mesa's software driver draws";
  EXPECT_TRUE(made_machine_code(program.processId()));
  EXPECT_TRUE(runs_only_code_users_cannot_write(program.processId()));
  program.kill();
  program.waitForFinished(60000);
}

// A regular expression that QML runs often enough is compiled to machine code; this process, which runs it, still
// passes.
TEST_F(InstanceTest, AProcessThatRanAQmlRegularExpressionPassesTheCallerCheck) {
  QJSEngine engine;
  const QJSValue matched = engine.evaluate(
      "var r = /^[0-9]{3}-([a-z]+)$/; var n = 0; for (var i = 0; i < 2000; ++i) if (r.test('123-abc')) ++n; n");
  ASSERT_EQ(matched.toInt(), 2000);
  QFile maps(QStringLiteral("/proc/self/maps"));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  EXPECT_TRUE(maps.readAll().contains("/memfd:JITCode"));
  EXPECT_TRUE(runs_only_code_users_cannot_write(QCoreApplication::applicationPid()));
}

// The user's own QML modules and Qt plugins found through the search variables would run inside the program.
TEST_F(InstanceTest, TheProgramLooksForQmlAndPluginsOnlyWhereQtIsInstalled) {
  const QString own = dir_.filePath("users-own-modules");
  QDir().mkpath(own);
  QProcessEnvironment environment = offscreen_environment();
  for (const char* search : {"QML_IMPORT_PATH", "QML2_IMPORT_PATH", "QML_PLUGIN_PATH", "QT_PLUGIN_PATH",
                             "QT_QPA_PLATFORM_PLUGIN_PATH"})
    environment.insert(search, own);
  // Qt then tells every folder it looks in.
  environment.insert("QML_IMPORT_TRACE", "1");
  environment.insert("QT_DEBUG_PLUGINS", "1");
  QProcess program;
  program.setProcessChannelMode(QProcess::MergedChannels);
  ASSERT_NO_FATAL_FAILURE(start_until_listening(program, environment));
  ASSERT_TRUE(core_loaded(program));
  program.kill();
  program.waitForFinished(60000);
  const QByteArray said = program.readAll();
  EXPECT_TRUE(said.contains("qt.qml.import")) << "Qt told nothing of where it looked";
  EXPECT_FALSE(said.contains("users-own-modules")) << said.toStdString();
}

// A link clicked while the first instance is still starting (its lock taken, its window not made yet) reaches it.
TEST_F(InstanceTest, ALaterStartWhileTheFirstIsStartingIsNotLost) {
  const auto base = instance_base_path();
  ASSERT_TRUE(base);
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
