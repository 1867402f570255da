// Bodies that a test library binds in place of the real ones, so that the tests can drive the call layer
// through its exports and see what reached the bodies: each records its calls, its last argument of interest
// and the thread it ran on; the handle objects count how many of them are alive.
#include <pthread.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "api_bodies.h"
#include "calllayer/dispatch.h"
#include "calllayer/fault.h"

namespace varno::api {

namespace {

struct Record {
  int calls = 0;
  std::int64_t last = 0;
  std::string thread;
};

std::mutex records_lock;
std::map<std::string, Record, std::less<>> records;
std::atomic<int> live_objects{0};
std::atomic<bool> waits_end{false};

void record(const char* name, std::int64_t value = 0) {
  char thread[32] = {};
  pthread_getname_np(pthread_self(), thread, sizeof thread);
  std::lock_guard guard(records_lock);
  Record& r = records[name];
  ++r.calls;
  r.last = value;
  r.thread = thread;
}

struct Counted {
  Counted() { ++live_objects; }
  Counted(const Counted&) = delete;
  ~Counted() { --live_objects; }
};

}  // namespace

class ShareHandle : Counted {
 public:
  explicit ShareHandle(PeerInfo me) : me(std::move(me)) {}
  PeerInfo me;
};
class JoinHandle : Counted {};
class OwnWatch : Counted {};
class FileHandle : Counted {};
class VncHandle : Counted {};

// sync
void ask_note(std::string note) {
  if (note == "fault") throw calllayer::Fault("asked to fault");
  record("ask_note", static_cast<std::int64_t>(note.size()));
}

void set_install_facts(std::string install_id, bool new_install, std::string install_source) {
  record("set_install_facts", new_install ? 1 : 0);
}

std::optional<std::uint64_t> free_space(std::string path) {
  record("free_space");
  if (path.empty()) return std::nullopt;
  return 5'000'000'000;
}

void JoinHandle_send_key(JoinHandle& self, SystemKey key) { record("JoinHandle_send_key", static_cast<int>(key)); }

VideoStats JoinHandle_video_stats(JoinHandle& self) {
  return {.frames_received = 1,
          .bytes_received = 2,
          .picture_width = 3,
          .picture_height = 4,
          .other_count = 5,
          .path = ConnectionPath::wssRelay,
          .admin_unreachable = true,
          .add_on_refuses = false,
          .screen_hidden = true};
}

PeerInfo JoinHandle_sharer(JoinHandle& self) { return {}; }

RemoteDisplays JoinHandle_displays(JoinHandle& self) { return {{{1, 1920, 1080}, {2, 1280, 1024}}, 2}; }

// Not UTF-8: the UI must refuse to read it.
std::string JoinHandle_join_id(JoinHandle& self) { return "\xff"; }

std::string ShareHandle_link(ShareHandle& self) { return {}; }

std::shared_ptr<FileHandle> ShareHandle_files(ShareHandle& self) { return std::make_shared<FileHandle>(); }

bool FileHandle_is_open(FileHandle& self) {
  record("FileHandle_is_open");
  return true;
}

std::optional<UnattendedSetFailure> unattended_password_problem(std::string password, std::vector<std::string> words) {
  record("unattended_password_problem", static_cast<std::int64_t>(words.size()));
  if (password.size() < 12) return UnattendedSetFailure::tooShort;
  return std::nullopt;
}

// normal
bool open_readiness_settings(ReadinessItem item) {
  record("open_readiness_settings", static_cast<int>(item));
  return true;
}

std::expected<DeviceKey, ShareFailure> new_device_key() {
  return DeviceKey{std::vector<std::uint8_t>(32, 1), std::vector<std::uint8_t>(32, 2)};
}

bool account_secret_write(std::string secret) {
  if (secret == "fault") throw calllayer::Fault("asked to fault");
  record("account_secret_write");
  return true;
}

std::expected<void, UnattendedSetFailure> set_unattended(std::string password, std::vector<std::string> words) {
  record("set_unattended");
  if (password.size() < 12) return std::unexpected(UnattendedSetFailure::tooShort);
  return {};
}

void VncHandle_stop(VncHandle& self) { record("VncHandle_stop"); }

// async
boost::asio::awaitable<std::expected<std::shared_ptr<ShareHandle>, ShareFailure>> start_share(
    std::string server_url, std::string access_token, std::string platform, PeerInfo me) {
  // 1 when the UI added what it always sends: the configured server, no access token, this platform.
  record("start_share", server_url == "wss://signal.test/v1" && access_token.empty() && platform == "linux");
  co_return std::make_shared<ShareHandle>(std::move(me));
}

boost::asio::awaitable<std::expected<std::shared_ptr<JoinHandle>, ShareFailure>> start_join(
    std::string server_url, std::string access_token, std::string platform, std::string app_version,
    std::string code_or_link) {
  record("start_join");
  co_return std::make_shared<JoinHandle>();
}

boost::asio::awaitable<std::expected<std::shared_ptr<OwnWatch>, ShareFailure>> start_own_watch(
    std::string server_url, std::string access_token, std::string platform, std::string app_version,
    bool can_be_asked) {
  co_return std::make_shared<OwnWatch>();
}

boost::asio::awaitable<std::expected<std::shared_ptr<VncHandle>, VncFailure>> start_vnc(
    std::string address, std::uint16_t port, std::optional<std::string> user, std::optional<std::string> password,
    bool mac) {
  record("start_vnc", port);
  co_return std::make_shared<VncHandle>();
}

boost::asio::awaitable<std::expected<PeerInfo, ShareFailure>> ShareHandle_wait_for_request(
    std::shared_ptr<ShareHandle> self) {
  co_return self->me;
}

boost::asio::awaitable<std::expected<void, ShareFailure>> ShareHandle_stop(std::shared_ptr<ShareHandle> self) {
  record("ShareHandle_stop");
  if (self->me.typed_name == "fail") co_return std::unexpected(ShareFailure::rateLimited);
  co_return std::expected<void, ShareFailure>{};
}

// Waits until the test lets every such wait end.
boost::asio::awaitable<std::expected<void, ShareFailure>> JoinHandle_wait_until_ended(
    std::shared_ptr<JoinHandle> self) {
  record("JoinHandle_wait_until_ended");
  boost::asio::steady_timer tick(co_await boost::asio::this_coro::executor);
  while (!waits_end.load()) {
    tick.expires_after(std::chrono::milliseconds(2));
    co_await tick.async_wait(boost::asio::use_awaitable);
  }
  co_return std::expected<void, ShareFailure>{};
}

namespace {

boost::asio::awaitable<std::optional<FileUpdate>> progress_update() {
  co_return FileUpdate{.kind = FileUpdateKind::progress,
                       .offer_id = 7,
                       .incoming = true,
                       .files = {},
                       .done = 100,
                       .total = 200,
                       .decline_reason = FileDeclineReason::declined,
                       .stop_reason = FileStopReason::failed,
                       .saved_paths = {}};
}

}  // namespace

// Records the thread that asked: not a coroutine, so the record is made before the task starts.
boost::asio::awaitable<std::optional<FileUpdate>> FileHandle_next_update(std::shared_ptr<FileHandle>) {
  record("FileHandle_next_update");
  return progress_update();
}

boost::asio::awaitable<bool> windows_installs_from_afar() {
  record("windows_installs_from_afar");
  co_return true;
}

}  // namespace varno::api

// What the tests read and set beside the exports.
extern "C" {

__attribute__((visibility("default"))) int calllayer_test_calls(const char* name) {
  std::lock_guard guard(varno::api::records_lock);
  auto it = varno::api::records.find(name);
  return it == varno::api::records.end() ? 0 : it->second.calls;
}

__attribute__((visibility("default"))) std::int64_t calllayer_test_last(const char* name) {
  std::lock_guard guard(varno::api::records_lock);
  auto it = varno::api::records.find(name);
  return it == varno::api::records.end() ? -1 : it->second.last;
}

__attribute__((visibility("default"))) void calllayer_test_thread(const char* name, char* out, int size) {
  std::lock_guard guard(varno::api::records_lock);
  auto it = varno::api::records.find(name);
  const std::string thread = it == varno::api::records.end() ? "" : it->second.thread;
  std::snprintf(out, static_cast<std::size_t>(size), "%s", thread.c_str());
}

__attribute__((visibility("default"))) std::uint32_t calllayer_test_references(const char* type, std::uint64_t id) {
  return varno::calllayer::find_handle_table(type)->references(id);
}

__attribute__((visibility("default"))) void calllayer_test_set_next_id(const char* type, std::uint64_t id) {
  varno::calllayer::find_handle_table(type)->set_next_id(id);
}

__attribute__((visibility("default"))) int calllayer_test_live_objects(void) { return varno::api::live_objects; }

__attribute__((visibility("default"))) void calllayer_test_end_waits(void) { varno::api::waits_end = true; }

}  // extern "C"
