// The capture helper as the service starts it, on a private X server, driven by the core's own helper
// connection: what it sends, what its commands do, and how it ends.
#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <condition_variable>
#include <fstream>

#include "daemon/helper_list.h"
#include "daemon/launch.h"
#include "daemon/policy_store.h"
#include "daemon/secure_attention.h"
#include "daemon/testing/service_test_support.h"
#include "helper/helper_main.h"
#include "host/helper_pipes.h"
#include "test_pictures.h"
#include "varno/platform/h264_decoder.h"
#include "x11_test_client.h"
#include "x11_test_drawing.h"
#include "xvfb.h"

using namespace std::chrono_literals;

namespace varno::service {
namespace {

using namespace test_support;
namespace fs = std::filesystem;
using platform::test_support::Xvfb;

constexpr auto wide = 60s;  // bounds for events that come within milliseconds on an idle machine

// The core's side: records what the helper sends, in order, and holds the wishes the connection sends on.
class Recorder : public host::CaptureSink {
 public:
  struct Seen {
    enum Kind { display, frame, tile } kind;
    host::EncodedFrame encoded;
    std::uint32_t display_id = 0;
  };
  std::optional<std::uint32_t> requested_display() override { return std::nullopt; }
  bool is_paused() override { return false; }
  bool keyframe_asked() override { return key_.exchange(false); }
  bool hold() override { return false; }
  double bit_rate_scale() override { return 1.0; }
  std::optional<host::RefineRequest> take_refine_request() override { return std::nullopt; }
  const async::ThreadWake& wishes_wake() override { return wake_; }
  void on_frame(host::EncodedFrame f) override { add({Seen::frame, std::move(f), 0}); }
  void on_raw_tile(host::RawTile) override { add({Seen::tile, {}, 0}); }
  void on_display_shown(std::uint32_t id) override { add({Seen::display, {}, id}); }
  void on_screen_hidden(bool) override {}
  void capture_gave_up() override {}

  void ask_key() {
    key_ = true;
    wake_.signal();
  }
  // Waits until pred holds for what was seen so far.
  template <class Pred>
  std::vector<Seen> wait_until(Pred pred) {
    std::unique_lock l(lock_);
    changed_.wait_for(l, wide, [&] { return pred(seen_); });
    return seen_;
  }

 private:
  void add(Seen s) {
    std::lock_guard l(lock_);
    seen_.push_back(std::move(s));
    changed_.notify_all();
  }
  std::atomic<bool> key_{false};
  async::ThreadWake wake_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
};

std::size_t frames_with_bitmap(const std::vector<Recorder::Seen>& seen) {
  return std::ranges::count_if(seen, [](const auto& s) { return s.kind == Recorder::Seen::frame && s.encoded.changed; });
}

// The id of the running process whose command line holds text.
pid_t process_with(const std::string& text) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmdline.find(text) != std::string::npos) return std::stoi(name);
  }
  return 0;
}

// How a child of this process ended: whether it did within the wide bound, and its exit code while it is still
// there to read. The service's helper list may reap its helper first, and then the code is gone.
struct Ending {
  bool ended = false;
  std::optional<int> code;
};

Ending ending_of(pid_t pid) {
  const int pidfd = open_pidfd(pid);
  pollfd p{.fd = pidfd, .events = POLLIN, .revents = 0};
  const bool ended = pidfd < 0 || ::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(wide).count())) == 1;
  if (pidfd >= 0) ::close(pidfd);
  siginfo_t info{};
  if (!ended || ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) return {ended, std::nullopt};
  return {true, info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status};
}

// Mean absolute difference of the R, G, B channels of a BGRA picture and an RGBA one of the same size.
double mean_difference(const media::Picture& bgra, const platform::DecodedPicture& rgba) {
  double sum = 0;
  for (std::size_t i = 0; i + 3 < bgra.pixels.size(); i += 4)
    for (int c = 0; c < 3; ++c) sum += std::abs(int{bgra.pixels[i + 2 - c]} - int{rgba.rgba[i + c]});
  return sum / (bgra.pixels.size() / 4 * 3);
}

class HelperOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = Xvfb::start(640, 480);
    ASSERT_TRUE(started) << "Xvfb did not start";
    xvfb = std::make_unique<Xvfb>(std::move(*started));
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    session = own_session(xvfb->name(), runtime);
    settings.root = root.path();
    settings.program = VARNO_SERVICE_PROGRAM;
    places.helper_folder = runtime + "/varno";
    places.helper_uid = ::getuid();
  }

  TempRoot root;
  std::string runtime = root.path() + "/run/user";
  std::unique_ptr<Xvfb> xvfb;
  SessionInfo session;
  ServiceSettings settings;
  platform::PipePlaces places;
  std::string token = "00112233445566778899AABBCCddeeff";
};

TEST_F(HelperOnX11, SendsTheScreenFollowsCommandsAndEndsWithTheCommandsStream) {
  const media::Picture screen = platform::test_pictures::desktop_picture(640, 480, 3);
  platform::test_support::put_picture(xvfb->name(), screen, 0, 0);
  std::atomic<int> presses{0};
  ASSERT_TRUE(write_policy_dword(settings.policy_folder(), sas_policy_name, 1));
  RunningService service(ServiceSetup{.settings = settings,
                                      .sessions = std::make_shared<FakeSessions>(session),
                                      .press_ctrl_alt_del = [&](const SessionInfo& s) {
                                        EXPECT_EQ(s.display, xvfb->name());
                                        ++presses;
                                        return true;
                                      }});
  places.service_socket = service.places().service_socket;

  // The service starts the helper for this process, which stands in for the main program.
  const Caller self(::getpid(), open_pidfd(::getpid()));
  ASSERT_EQ(service.service().start_helper(self, token), 1);
  auto recorder = std::make_shared<Recorder>();
  auto connection = host::HelperConnection::connect(token, places, recorder);
  ASSERT_TRUE(connection) << platform::text(connection.error());
  const pid_t helper = process_with(token);
  ASSERT_GT(helper, 0);

  // A display notice, then a key frame of the screen as it is.
  auto seen = recorder->wait_until([](const auto& s) {
    return std::ranges::any_of(s, [](const auto& x) { return x.kind == Recorder::Seen::frame; });
  });
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().kind, Recorder::Seen::display);
  EXPECT_NE(seen.front().display_id, 0u);
  const auto first = std::ranges::find_if(seen, [](const auto& x) { return x.kind == Recorder::Seen::frame; });
  EXPECT_TRUE(first->encoded.key);
  EXPECT_FALSE(first->encoded.changed) << "the first frame has no picture to compare with";
  auto decoder = platform::open_h264_decoder();
  ASSERT_TRUE(decoder) << platform::text(decoder.error());
  auto pictures = (*decoder)->decode(first->encoded.bytes);
  ASSERT_TRUE(pictures && pictures->size() == 1);
  ASSERT_EQ(pictures->front().width, 640u);
  ASSERT_EQ(pictures->front().height, 480u);
  EXPECT_LT(mean_difference(screen, pictures->front()), 8.0);

  // A change of the screen comes as a frame with a changed-block bitmap of 10 × 8 blocks.
  platform::test_support::put_picture(xvfb->name(), platform::test_pictures::desktop_picture(640, 480, 4), 0, 0);
  seen = recorder->wait_until([](const auto& s) { return frames_with_bitmap(s) > 0; });
  const auto changed = std::ranges::find_if(seen, [](const auto& x) { return x.kind == Recorder::Seen::frame && x.encoded.changed; });
  ASSERT_NE(changed, seen.end());
  EXPECT_EQ(changed->encoded.changed->size(), 10u);

  // Input moves the pointer on the captured display; a key held when the commands end is released.
  platform::test_support::TestWindow window(xvfb->name());
  ASSERT_TRUE(window.ok());
  ASSERT_TRUE(connection->get()->send(host::helper_command::Input{platform::input_event::Move{0.25f, 0.5f}}));
  ASSERT_TRUE(connection->get()->send(host::helper_command::Input{platform::input_event::Key{true, 0x70004}}));
  const auto pressed = window.events(1, wide);
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0].type, XCB_KEY_PRESS);
  EXPECT_EQ(window.pointer(), (std::pair<int, int>{160, 240}));

  // Ctrl+Alt+Del goes to the service, which knows the helper it started.
  ASSERT_TRUE(connection->get()->send(host::helper_command::Input{platform::input_event::SecureAttention{}}));
  ASSERT_TRUE(connection->get()->send(host::helper_command::WantKeyFrame{}));
  recorder->wait_until([](const auto& s) {
    return std::ranges::count_if(s, [](const auto& x) { return x.kind == Recorder::Seen::frame && x.encoded.key; }) >= 2;
  });
  EXPECT_EQ(presses.load(), 1);

  connection->get()->stop();
  const Ending end = ending_of(helper);
  EXPECT_TRUE(end.ended);
  if (end.code) EXPECT_EQ(*end.code, 0);
  const auto released = window.events(1, wide);
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0].type, XCB_KEY_RELEASE);
}

TEST_F(HelperOnX11, EndsWithOneWhenTheCoreDoesNotConnectToBothSockets) {
  struct Case {
    const char* name;
    bool open_frames;
  };
  // The helper in a child of this process, with a watchdog shorter than the service's, so the wait is short.
  constexpr auto watchdog = 1s;
  for (const Case c : {Case{"nobody connects", false}, Case{"only the frames socket", true}}) {
    SCOPED_TRACE(c.name);
    const auto started = std::chrono::steady_clock::now();
    const pid_t helper = ::fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
      const auto r = helper_main(token, std::nullopt, HelperSetup{places, xvfb->name(), watchdog});
      std::_Exit(r ? 0 : 2);
    }
    std::optional<platform::PipeStream> frames;
    if (c.open_frames) {
      const std::string name = "varno-helper-" + token + "-frames";
      while (!frames && std::chrono::steady_clock::now() - started < wide) {
        if (auto p = platform::open_helper_pipe(places, name)) frames = std::move(*p);
        else std::this_thread::sleep_for(20ms);
      }
      EXPECT_TRUE(frames);
    }
    const Ending end = ending_of(helper);
    ::waitpid(helper, nullptr, 0);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.code, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - started, watchdog);
    EXPECT_FALSE(std::filesystem::exists(places.helper_folder + "/varno-helper-" + token + "-commands"));
  }
}

TEST(HelperArguments, TokensAndUsersAreCheckedBeforeAnythingElse) {
  struct Case {
    const char* name;
    std::string token;
    std::optional<std::string_view> user;
  };
  const std::string good = "0123456789abcdefABCDEF0123456789";
  for (const auto& c : {Case{"31 digits", good.substr(1), std::nullopt}, Case{"33 digits", good + "0", std::nullopt},
                        Case{"a g", "g" + good.substr(1), std::nullopt}, Case{"user with a sign", good, "+1000"},
                        Case{"user with letters", good, "S-1-5"}, Case{"user of all ones", good, "4294967295"},
                        Case{"empty user", good, ""}}) {
    SCOPED_TRACE(c.name);
    const auto r = helper_main(c.token, c.user, HelperSetup{});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "invalid helper arguments");
  }
  EXPECT_TRUE(is_helper_token(good));
  EXPECT_EQ(parse_user_id("0"), 0u);
  EXPECT_EQ(parse_user_id("4294967294"), 4294967294u);
  EXPECT_EQ(parse_user_id("01"), std::nullopt);
}

}  // namespace
}  // namespace varno::service

namespace varno::service {
namespace {

TEST(SecureAttention, CtrlAltDeleteIsPressedAndReleasedOnTheSessionsDisplay) {
  auto x = Xvfb::start(320, 240);
  ASSERT_TRUE(x) << "Xvfb did not start";
  platform::test_support::TestWindow window(x->name());
  ASSERT_TRUE(window.ok());
  ASSERT_TRUE(press_ctrl_alt_del(own_session(x->name(), "/"), VARNO_SERVICE_PROGRAM));
  const auto seen = window.events(6, wide);
  ASSERT_EQ(seen.size(), 6u);
  // Control_L, Alt_L, Delete down in that order, then all three up.
  const std::vector<std::uint32_t> keys = {0xFFE3, 0xFFE9, 0xFFFF};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].type, XCB_KEY_PRESS);
    EXPECT_EQ(seen[i].keysym, keys[i]);
    EXPECT_EQ(seen[i + 3].type, XCB_KEY_RELEASE);
  }
}

// The user's own groups as the system lists them, the user's group first.
std::vector<gid_t> user_groups(const passwd* user) {
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    (void)::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count);
  }
  groups.resize(static_cast<std::size_t>(count));
  return groups;
}

TEST(SecureAttention, ThePressingProcessIsAFreshProgramOfTheUserWithTheUsersGroupsAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to start";
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "no user nobody";
  TempRoot root;
  fs::permissions(root.path(), fs::perms::others_exec, fs::perm_options::add);
  // A stand-in for the service program that tells how it was started.
  const std::string record = root.path() + "/record";
  write_file(record, "", 0666);
  const std::string program = root.path() + "/stand-in";
  write_file(program, "#!/bin/sh\necho \"$(id -u) $(id -G) $* $DISPLAY $XAUTHORITY\" > " + record + "\n", 0755);
  SessionInfo session{.id = 3, .uid = nobody->pw_uid, .gid = nobody->pw_gid, .user_name = "nobody", .home = "/",
                      .display = ":42", .authority = "/run/user/x/auth", .runtime_dir = "/"};
  ASSERT_TRUE(press_ctrl_alt_del(session, program));
  std::string groups;
  for (gid_t g : user_groups(nobody)) groups += " " + std::to_string(g);
  EXPECT_EQ(file_text(record), std::to_string(nobody->pw_uid) + groups + " --ctrl-alt-del :42 /run/user/x/auth\n");
}

TEST(HelperList, EndedHelpersAreReapedAndTheListIsBounded) {
  HelperList list(2);
  std::vector<pid_t> pids;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(list.has_room());
    auto child = launch(Launch{.program = "/bin/sleep", .arguments = {"60"}, .environment = {}, .folder = "/",
                               .as = {::getuid(), ::getgid(), {}}});
    ASSERT_TRUE(child) << child.error();
    pids.push_back(child->pid());
    list.add(std::move(*child), own_session(":1", "/"));
  }
  EXPECT_FALSE(list.has_room());
  EXPECT_TRUE(list.running_helper(pids[0]));
  // The first one ends: it is reaped at the next use, and its place and its id are free again.
  ::kill(pids[0], SIGKILL);
  const int pidfd = open_pidfd(pids[0]);
  pollfd p{.fd = pidfd, .events = POLLIN, .revents = 0};
  ASSERT_EQ(::poll(&p, 1, 60'000), 1);
  ::close(pidfd);
  EXPECT_FALSE(list.running_helper(pids[0]));
  EXPECT_TRUE(list.has_room());
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(::waitpid(pids[0], nullptr, WNOHANG), -1) << "the ended helper was reaped";
  ::kill(pids[1], SIGKILL);
}

}  // namespace
}  // namespace varno::service
