#include "video/capture_slot.h"

#include "host/service_pipe.h"
#include "wire/debug_log.h"

#include <utility>

namespace varno::video {
namespace {

std::shared_ptr<host::HelperConnection> open_helper(const CaptureEnvironment& env,
                                                    const std::shared_ptr<ShareSinkCell>& sink) {
  auto token = host::make_helper_token();
  if (!token || !host::start_helper_through_service(env.places, *token)) return nullptr;
  auto connection = host::HelperConnection::connect(*token, env.places, sink);
  return connection ? std::move(*connection) : nullptr;
}

}  // namespace

std::expected<CaptureSlot::Capture, std::string> CaptureSlot::open_capture(bool administrator,
                                                                          const CaptureEnvironment& env) {
  sink_->mark_capture_start();
  if (administrator) {
    if (auto helper = open_helper(env, sink_)) return helper;
  }
  auto share = host::ScreenShare::start(host::CaptureSetup{
      .desktop = env.desktop,
      .sink = sink_,
      .status = env.status,
      .open_encoder = env.open_encoder,
      .timings = {},
      .debug_line = [](std::string_view line) { wire::debug_log(line); },
  });
  if (!share) return std::unexpected(std::move(share.error()));
  return std::make_unique<host::ScreenShare>(std::move(*share));
}

void CaptureSlot::install(Capture capture, Owner owner) {
  Capture previous;
  {
    std::lock_guard guard(lock_);
    previous = std::exchange(capture_, std::move(capture));
    owner_ = owner;
  }
  stop(std::move(previous));
}

void CaptureSlot::stop_capture(Owner owner) {
  Capture previous;
  {
    std::lock_guard guard(lock_);
    if (owner_ != owner) return;
    previous = std::exchange(capture_, std::monostate{});
    owner_ = nullptr;
  }
  stop(std::move(previous));
  sink_->detach_share_session();
}

void CaptureSlot::stop(Capture capture) {
  // A helper's stop shuts its commands pipe, which also ends an input send blocked on a helper that stopped
  // reading; that send may hold the last reference and let the connection go when it returns.
  if (auto* helper = std::get_if<std::shared_ptr<host::HelperConnection>>(&capture)) (*helper)->stop();
}

bool CaptureSlot::helper_absent() {
  std::lock_guard guard(lock_);
  return !std::holds_alternative<std::shared_ptr<host::HelperConnection>>(capture_);
}

bool CaptureSlot::send_input_to_helper(const platform::InputEvent& event) {
  std::shared_ptr<host::HelperConnection> helper;
  {
    std::lock_guard guard(lock_);
    if (auto* connected = std::get_if<std::shared_ptr<host::HelperConnection>>(&capture_)) helper = *connected;
  }
  if (!helper) return false;
  // The write blocks while the helper does not read; it runs outside the lock, so stopping is never held up.
  (void)helper->send(host::helper_command::Input{event});
  return true;
}

CaptureSlot& capture_slot() {
  // Never destroyed: a share handle let go on the runtime's threads still stops its capture while the process
  // exits, after the statics made since the call layer started are gone.
  static auto* const slot = new CaptureSlot(share_sink());
  return *slot;
}

}  // namespace varno::video
