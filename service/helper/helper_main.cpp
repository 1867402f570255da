#include "helper/helper_main.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "helper/helper_commands.h"
#include "helper/helper_controls.h"
#include "helper/helper_sockets.h"
#include "host/screen_share.h"
#include "varno/platform/input_injection.h"

namespace varno::service::inline helper {
namespace {

// Ends the whole process unless both sockets are connected within the wait. The main thread may still be
// blocked in accept then, so nothing short of ending the process would free it.
class Watchdog {
 public:
  Watchdog(std::chrono::milliseconds wait, std::vector<std::string> names)
      : thread_([this, wait, names = std::move(names)] {
          std::unique_lock lock(lock_);
          if (woken_.wait_for(lock, wait, [&] { return connected_; })) return;
          for (const auto& n : names) ::unlink(n.c_str());
          std::_Exit(1);
        }) {}
  ~Watchdog() {
    connected();
    thread_.join();
  }
  void connected() {
    std::lock_guard lock(lock_);
    connected_ = true;
    woken_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable woken_;
  bool connected_ = false;
  std::thread thread_;
};

void ask_service_for_secure_attention(const platform::PipePlaces& places) {
  auto pipe = platform::open_service_pipe(places);
  if (!pipe) return;
  const wire::Bytes command = {2};
  if (!pipe->write_all(command)) return;
  std::array<std::uint8_t, 1> status{};
  (void)pipe->read_some(status);
}

void apply(const host::HelperCommand& command, HelperControls& controls, platform::InputInjector& injector,
           const platform::PipePlaces& places) {
  namespace c = host::helper_command;
  if (auto* input = std::get_if<c::Input>(&command)) {
    if (std::holds_alternative<platform::input_event::SecureAttention>(input->event))
      ask_service_for_secure_attention(places);
    else
      injector.inject(input->event);
  } else if (std::holds_alternative<c::WantKeyFrame>(command)) {
    controls.keyframe_requested.store(true);
  } else if (auto* refine = std::get_if<c::Refine>(&command)) {
    std::lock_guard lock(controls.refine_lock);
    controls.refine = refine->request;
  } else if (auto* rate = std::get_if<c::BitRate>(&command)) {
    controls.bit_rate.hold.store(rate->hold);
    controls.bit_rate.scale_permille.store(rate->permille);
  } else if (auto* display = std::get_if<c::DisplayAndPause>(&command)) {
    std::lock_guard lock(controls.display_lock);
    controls.display = {display->display, display->paused};
  }
  if (!std::holds_alternative<c::Input>(command)) controls.changed.signal();
}

}  // namespace

bool is_helper_token(std::string_view text) noexcept {
  return text.size() == 32 && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

std::optional<uid_t> parse_user_id(std::string_view text) noexcept {
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // (uid_t)-1 means "no user" to the kernel's calls.
  if (v >= 0xFFFFFFFFu) return std::nullopt;
  return static_cast<uid_t>(v);
}

std::expected<void, std::string> helper_main(std::string_view token, std::optional<std::string_view> user,
                                             const HelperSetup& setup) {
  std::optional<uid_t> user_id;
  if (user) user_id = parse_user_id(*user);
  if (!is_helper_token(token) || (user && !user_id)) return std::unexpected("invalid helper arguments");
  // Root (the service) and the user the helper serves may connect; without a user, this process's own user.
  const std::vector<uid_t> allowed = {0, user_id.value_or(::getuid())};

  if (auto ok = prepare_private_folder(setup.places.helper_folder, ::getuid()); !ok) return std::unexpected(ok.error());
  const std::string base = setup.places.helper_folder + "/varno-helper-" + std::string(token);
  auto frames_socket = ListeningSocket::create(base + "-frames");
  if (!frames_socket) return std::unexpected(frames_socket.error());
  auto commands_socket = ListeningSocket::create(base + "-commands");
  if (!commands_socket) return std::unexpected(commands_socket.error());

  std::shared_ptr<platform::PipeStream> commands;
  std::optional<platform::PipeStream> frames;
  {
    Watchdog watchdog(setup.watchdog, {frames_socket->path(), commands_socket->path()});
    auto f = frames_socket->accept_from(allowed);
    if (!f) return std::unexpected(f.error());
    auto c = commands_socket->accept_from(allowed);
    if (!c) return std::unexpected(c.error());
    watchdog.connected();
    frames = std::move(*f);
    commands = std::make_shared<platform::PipeStream>(std::move(*c));
  }
  // One client only: nobody else may reach the names any more.
  frames_socket->close();
  commands_socket->close();

  auto controls = std::make_shared<HelperControls>();
  auto sink = std::make_shared<FramesPipeSink>(controls, std::move(*frames));
  auto status = std::make_shared<host::CaptureStatus>();
  host::CaptureSetup capture;
  capture.desktop = platform::x11_desktop(setup.display);
  capture.sink = sink;
  capture.status = status;
  auto share = host::ScreenShare::start(std::move(capture));
  if (!share) return std::unexpected(share.error());
  auto injector = platform::xtest_injector(setup.display, [status] { return status->get(); });
  if (!injector) {
    share->stop();
    return std::unexpected(std::string(platform::text(injector.error())));
  }

  SocketReader reader(commands);
  for (;;) {
    auto command = parse_helper_command(reader);
    if (!command) break;
    apply(*command, *controls, **injector, setup.places);
  }
  share->stop();
  sink->close();
  commands.reset();
  (*injector)->release_all();
  return {};
}

HelperSetup helper_setup_from_environment() {
  HelperSetup setup{.places = platform::default_pipe_places(), .display = {}};
  if (const char* socket = std::getenv("VARNO_SERVICE_SOCKET"); socket && *socket)
    setup.places.service_socket = socket;
  return setup;
}

}  // namespace varno::service::helper
