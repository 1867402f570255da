// The relaunch of the main program after an update: the note's freshness on the service's clock, its session,
// and the files it leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "daemon/testing/service_test_support.h"

using namespace std::chrono_literals;

namespace varno::service {
namespace {

using namespace test_support;
namespace fs = std::filesystem;

TEST(Relaunch, AFreshNoteStartsTheMainProgramInItsSession) {
  using Clock = std::chrono::system_clock;
  const auto noted = Clock::time_point(std::chrono::seconds(1'800'000'000));
  struct Case {
    const char* name;
    std::optional<std::string> note;  // none: no relaunch file
    std::chrono::system_clock::duration age;
    bool relaunched;
  };
  const auto cases = std::to_array<Case>({
      {"written just now", "7", 0s, true},
      {"899 seconds old", "7", 899s, true},
      {"899.9 seconds old", "7", 899900ms, true},
      {"900 seconds old", "7", 900s, false},
      {"from the future", "7", -1s, false},
      {"a digit and a line end", "7\n", 10s, true},
      {"white space and a plus", " +7 \t", 10s, true},
      {"a minus sign", "-7", 10s, false},
      {"letters", "seven", 10s, false},
      {"beyond 32 bits", "4294967303", 10s, false},
      {"another session, in which nobody is signed in", "8", 10s, false},
      {"no note", std::nullopt, 10s, false},
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempRoot root;
    access_token::TestSigner maker;
    const std::string marker = root.path() + "/started";
    const std::string main_program =
        stamped_script(maker, "echo \"$@ $PWD $DISPLAY\" > " + marker + ".tmp && mv " + marker + ".tmp " + marker,
                       "1.0.4", "VarNo");
    Installation installation(root, maker, main_program);
    const std::string pending = installation.folder + "/pending-update";
    write_file(pending + "/VarNo-Setup", "installer", 0700);
    if (c.note) {
      write_file(pending + "/relaunch", *c.note);
      const auto when = std::chrono::duration_cast<std::chrono::nanoseconds>(noted.time_since_epoch());
      const timespec times[2] = {{when.count() / 1'000'000'000, when.count() % 1'000'000'000},
                                 {when.count() / 1'000'000'000, when.count() % 1'000'000'000}};
      ASSERT_EQ(::utimensat(AT_FDCWD, (pending + "/relaunch").c_str(), times, 0), 0);
    }
    Service service(ServiceSetup{.settings = installation.settings,
                                 .sessions = std::make_shared<FakeSessions>(own_session(":42", root.path())),
                                 .press_ctrl_alt_del = [](const SessionInfo&) { return false; },
                                 .now = [&] { return noted + c.age; }});
    EXPECT_EQ(service.relaunch_after_update(), c.relaunched);
    // The note and the installer go whatever happened; the folder stays.
    EXPECT_FALSE(fs::exists(pending + "/relaunch"));
    EXPECT_FALSE(fs::exists(pending + "/VarNo-Setup"));
    EXPECT_TRUE(fs::exists(pending));
    if (!c.relaunched) continue;
    for (auto start = std::chrono::steady_clock::now(); !fs::exists(marker) && std::chrono::steady_clock::now() - start < 60s;)
      std::this_thread::sleep_for(10ms);
    EXPECT_EQ(file_text(marker), "--after-update " + installation.folder + " :42\n");
  }
}

}  // namespace
}  // namespace varno::service
