#include "update/update_install.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "host/testing/pipe_test_server.h"
#include "update/testing/update_test_keys.h"

namespace varno::update {
namespace {

namespace fs = std::filesystem;
using host::test_support::Listener;
using host::test_support::TempFolder;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits for something a detached installer does; the bound only keeps a broken run from hanging.
bool eventually(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// An installer for all users, one for this user, a quick copy and a stray copy, and the service's place.
class UpdateInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(run_);
    ::setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
    settings_ = {key_.public_text(),
                 {program_in("home/apps/VarNo", true), root_ / "home/.local/share", root_ / "opt"},
                 {(root_ / "service").string(), (root_ / "helpers").string(), ::getuid(), ::getuid()}};
  }

  fs::path program_in(const std::string& folder, bool uninstaller) {
    fs::create_directories(root_ / folder);
    std::ofstream(root_ / folder / "varno") << "program";
    if (uninstaller) std::ofstream(root_ / folder / install::uninstaller_name) << "uninstaller";
    return root_ / folder / "varno";
  }

  // A signed, stamped script that records what ran, with which arguments, once it has run (the shell stops at
  // its exit, before the stamp).
  std::string installer_body(const std::string& version, const std::string& tag) const {
    const std::string out = (root_ / "ran").string();
    return test::stamped("#!/bin/sh\n# " + tag + "\nprintf '%s\\n' \"$0\" \"$@\" > '" + out + ".args'\ncat \"$0\" > '" +
                             out + ".tmp'\nmv '" + out + ".tmp' '" + out + "'\nexit 0\n",
                         version);
  }

  // The download as the UI leaves it: in a folder of its own.
  fs::path download(const std::string& body) {
    const fs::path folder = root_ / ("varno-update-" + std::to_string(downloads_++));
    fs::create_directories(folder);
    std::ofstream(folder / "VarNo-Setup", std::ios::binary) << body;
    return folder / "VarNo-Setup";
  }

  InstallOutcome install(const std::string& body, bool quietly) {
    return install_update(settings_, download(body), body.size(), test::sha256_hex(wire::as_bytes(body)),
                          key_.sign(wire::as_bytes(body)), quietly);
  }

  bool private_copies_left() const {
    for (const auto& e : fs::directory_iterator(run_)) {
      if (e.path().filename().string().starts_with("varno-installer-")) return true;
    }
    return false;
  }

  std::vector<std::string> ran_arguments() const {
    std::istringstream in(contents(root_ / "ran.args"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempFolder temp_;
  fs::path root_ = temp_.path();
  fs::path run_ = root_ / "run";
  test::SigningKey key_;
  UpdateSettings settings_;
  int downloads_ = 0;
};

TEST_F(UpdateInstall, TheCheckedCopyIsStartedNotTheDownload) {
  const std::string good = installer_body("1.0.5", "good");
  const fs::path original = download(good);
  auto prepared = prepare_installer(settings_, original, good.size(), test::sha256_hex(wire::as_bytes(good)),
                                    key_.sign(wire::as_bytes(good)));
  ASSERT_TRUE(prepared.has_value());
  EXPECT_FALSE(fs::exists(original)) << "the download is removed once copied";
  EXPECT_FALSE(fs::exists(original.parent_path())) << "and its emptied folder";
  // Someone swaps the download after the check: it changes nothing.
  fs::create_directories(original.parent_path());
  std::ofstream(original, std::ios::binary) << installer_body("1.0.5", "evil");
  ::chmod(original.c_str(), 0755);

  ASSERT_EQ(start_prepared(settings_, std::move(*prepared), false), InstallOutcome::started);
  ASSERT_TRUE(eventually([&] { return fs::exists(root_ / "ran"); }));
  EXPECT_EQ(contents(root_ / "ran"), good);
  const auto args = ran_arguments();
  ASSERT_FALSE(args.empty());
  EXPECT_TRUE(fs::path(args[0]).parent_path().filename().string().starts_with("varno-installer-")) << args[0];
  EXPECT_EQ(args, (std::vector<std::string>{args[0], "/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/RELAUNCH=1",
                                            "/CURRENTUSER"}));
  EXPECT_TRUE(eventually([&] { return !private_copies_left(); })) << "the copy goes when the installer ends";
}

TEST_F(UpdateInstall, QuietStartForThisUser) {
  ASSERT_EQ(install(installer_body("1.1.0", "quiet"), true), InstallOutcome::started);
  ASSERT_TRUE(eventually([&] { return fs::exists(root_ / "ran"); }));
  const auto args = ran_arguments();
  ASSERT_EQ(args.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end()),
            (std::vector<std::string>{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/RELAUNCH=1", "/HIDDEN=1",
                                      "/CURRENTUSER"}));
}

TEST_F(UpdateInstall, RefusedOrNotStarted) {
  const std::string newer = installer_body("1.0.5", "newer");
  struct Case {
    const char* name;
    std::string body;
    std::optional<fs::path> program;
    bool quietly;
    InstallOutcome outcome;
  };
  const auto per_user = settings_.paths.program;
  for (const auto& c : {
           Case{"same version", installer_body("1.0.4", "same"), per_user, false, InstallOutcome::notGenuine},
           Case{"older version", installer_body("1.0.3", "older"), per_user, true, InstallOutcome::notGenuine},
           Case{"no version", "#!/bin/sh\nexit 0\n", per_user, false, InstallOutcome::notGenuine},
           Case{"quick copy", newer, program_in("home/.local/share/VarNo/Quick", true), false,
                InstallOutcome::notStarted},
           Case{"quick copy, quietly", newer, program_in("home/.local/share/VarNo/Quick", true), true,
                InstallOutcome::notStarted},
           Case{"not installed", newer, program_in("home/Downloads", false), true, InstallOutcome::notStarted},
           Case{"for all users without a service", newer, program_in("opt/VarNo", true), true,
                InstallOutcome::notStarted},
       }) {
    SCOPED_TRACE(c.name);
    settings_.paths.program = c.program;
    EXPECT_EQ(install(c.body, c.quietly), c.outcome);
    EXPECT_FALSE(private_copies_left());
  }
  settings_.paths.program = per_user;
  const fs::path file = download(newer);
  EXPECT_EQ(
      install_update(settings_, file, newer.size(), std::string(64, '0'), key_.sign(wire::as_bytes(newer)), false),
      InstallOutcome::notGenuine);
  EXPECT_EQ(install_update(settings_, root_ / "missing", 1, "", "", false), InstallOutcome::unreadable);
  settings_.key = "short";
  EXPECT_EQ(install(newer, false), InstallOutcome::notGenuine);
  EXPECT_FALSE(private_copies_left());
  EXPECT_FALSE(fs::exists(root_ / "ran")) << "nothing refused ever runs";
}

// The key installers are checked with is a setting: the maker's key unless VARNO_UPDATE_KEY names another.
TEST_F(UpdateInstall, TheUpdateKeySetting) {
  const std::string body = installer_body("1.0.5", "keyed");
  const auto prepares = [&](const UpdateSettings& settings) {
    return prepare_installer(settings, download(body), body.size(), test::sha256_hex(wire::as_bytes(body)),
                             key_.sign(wire::as_bytes(body)))
        .has_value();
  };
  const std::string other = test::SigningKey().public_text();
  struct Case {
    const char* name;
    std::optional<std::string> set;
    std::string key;
    bool prepared;
  };
  for (const auto& c : {
           Case{"unset", std::nullopt, "9UiBPhR5ba2LFBxs/1K2zIrRbryTBRh2+ngUf6YLhvs=", false},
           Case{"empty", "", "9UiBPhR5ba2LFBxs/1K2zIrRbryTBRh2+ngUf6YLhvs=", false},
           Case{"the test's key", key_.public_text(), key_.public_text(), true},
           Case{"another key", other, other, false},
           Case{"not a key", "short", "short", false},
       }) {
    SCOPED_TRACE(c.name);
    if (c.set) {
      ::setenv("VARNO_UPDATE_KEY", c.set->c_str(), 1);
    } else {
      ::unsetenv("VARNO_UPDATE_KEY");
    }
    const UpdateSettings current = current_update_settings();
    EXPECT_EQ(current.key, c.key);
    EXPECT_EQ(updates_can_be_checked(current.key), c.key != "short");
    EXPECT_EQ(prepares(current), c.prepared);
  }
  ::unsetenv("VARNO_UPDATE_KEY");
  EXPECT_FALSE(private_copies_left());
}

TEST_F(UpdateInstall, HandedToTheServiceForAllUsers) {
  settings_.paths.program = program_in("opt/VarNo", true);
  Listener service(settings_.pipes.service_socket);
  wire::Bytes received;
  std::thread serve([&] {
    auto pipe = service.accept();
    const wire::Bytes head = host::test_support::read_n(pipe, 5);
    if (head.size() != 5 || head[0] != 4) return;
    const std::uint32_t size = head[1] | head[2] << 8 | head[3] << 16 | static_cast<std::uint32_t>(head[4]) << 24;
    received = host::test_support::read_n(pipe, size);
    (void)pipe.write_all(wire::Bytes{1});
  });
  const std::string body = installer_body("2.0.0", "service");
  EXPECT_EQ(install(body, true), InstallOutcome::started);
  serve.join();
  EXPECT_EQ(wire::as_text(received), body);
  EXPECT_FALSE(private_copies_left()) << "the service has its own copy";
}

TEST_F(UpdateInstall, WayAndUpdatesFromAfar) {
  struct Case {
    const char* name;
    fs::path program;
    UpdateWay way;
    bool from_afar;
  };
  for (const auto& c : {Case{"this user", program_in("home/apps/VarNo", true), UpdateWay::installer, true},
                        Case{"quick copy", program_in("home/.local/share/VarNo/Quick", true), UpdateWay::download,
                             false},
                        Case{"not installed", program_in("home/Downloads", false), UpdateWay::none, false},
                        Case{"all users, no service", program_in("opt/VarNo", true), UpdateWay::installer, false}}) {
    SCOPED_TRACE(c.name);
    settings_.paths.program = c.program;
    EXPECT_EQ(update_way(settings_.paths), c.way);
    EXPECT_EQ(installs_from_afar(settings_), c.from_afar);
  }
  for (const std::uint8_t answer : {1, 0}) {
    SCOPED_TRACE(int(answer));
    Listener service(settings_.pipes.service_socket);
    std::thread serve([&] {
      auto pipe = service.accept();
      if (host::test_support::read_n(pipe, 1) == wire::Bytes{3}) (void)pipe.write_all(wire::Bytes{answer});
    });
    EXPECT_EQ(installs_from_afar(settings_), answer == 1);
    serve.join();
    fs::remove(settings_.pipes.service_socket);
  }
}

}  // namespace
}  // namespace varno::update
