// The add page's address note and Save, with the addresses checked by the core as built.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "calllayer/core_lib.h"
#include "qt_test_app.h"
#include "shell/qt_post_hook.h"
#include "vnc/vnc_screens.h"

namespace varno::app {
namespace {

TEST(VncAddress, TheNoteFollowsTheCoresCheckAndOnlyLocalAddressesCanBeSaved) {
  test::qt_app();
  QTemporaryDir dir;
  ::setenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8().constData(), 1);
  ::setenv("XDG_RUNTIME_DIR", dir.path().toUtf8().constData(), 1);
  std::optional<bool> started;
  CoreLib::get().init({.library = VARNO_BRIDGE_PATH, .post = qt_post_hook(), .signalling_url = "wss://signal.test/v1"},
                      [&](std::expected<void, std::string> r) { started = r.has_value(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return started.has_value(); }, 60000));
  ASSERT_TRUE(*started);

  QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  CoreVncApi api;
  VncScreens screens(settings, api);
  std::unique_ptr<VncAddModel> add(screens.editor({}));
  using Note = VncAddModel::Note;
  struct Case {
    const char* address;
    Note note;
    bool canSave;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"", Note::Nothing, false},
           {"192.168.1.20", Note::Lan, true},
           {"127.0.0.1", Note::ThisDevice, true},
           {"::1", Note::ThisDevice, true},
           {"100.64.0.7", Note::Vpn, true},
           {"203.0.113.5", Note::Internet, false},
           {"224.0.0.1", Note::NotAHost, false},
           {"office-mac", Note::DeviceName, true},
       }) {
    add->setAddress(c.address);
    EXPECT_EQ(add->note(), c.note) << c.address;
    EXPECT_EQ(add->canSave(), c.canSave) << c.address;
  }
}

}  // namespace
}  // namespace varno::app
