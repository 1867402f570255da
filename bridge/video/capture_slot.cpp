#include "video/capture_slot.h"

#include "host/service_pipe.h"
#include "media/debug_log.h"

namespace varno::video {
namespace {

std::unique_ptr<host::HelperConnection> open_helper(const CaptureEnvironment& env,
                                                    const std::shared_ptr<ShareSinkCell>& sink) {
  auto token = host::make_helper_token();
  if (!token || !host::start_helper_through_service(env.places, *token)) return nullptr;
  auto connection = host::HelperConnection::connect(*token, env.places, sink);
  return connection ? std::move(*connection) : nullptr;
}

}  // namespace

std::expected<void, std::string> CaptureSlot::start_capture(bool administrator, const CaptureEnvironment& env) {
  sink_->mark_capture_start();
  Capture started;
  if (administrator) {
    if (auto helper = open_helper(env, sink_)) started = std::move(helper);
  }
  if (std::holds_alternative<std::monostate>(started)) {
    auto share = host::ScreenShare::start(host::CaptureSetup{
        .desktop = env.desktop,
        .sink = sink_,
        .status = env.status,
        .open_encoder = env.open_encoder,
        .timings = {},
        .debug_line = [](std::string_view line) { debug_log(line); },
    });
    if (!share) return std::unexpected(std::move(share.error()));
    started = std::make_unique<host::ScreenShare>(std::move(*share));
  }
  std::lock_guard guard(lock_);
  capture_ = std::move(started);  // the previous capture stops here
  return {};
}

void CaptureSlot::stop_capture() {
  {
    std::lock_guard guard(lock_);
    capture_ = std::monostate{};
  }
  sink_->detach_share_session();
}

bool CaptureSlot::helper_absent() {
  std::lock_guard guard(lock_);
  return !std::holds_alternative<std::unique_ptr<host::HelperConnection>>(capture_);
}

bool CaptureSlot::send_input_to_helper(const platform::InputEvent& event) {
  std::lock_guard guard(lock_);
  auto* helper = std::get_if<std::unique_ptr<host::HelperConnection>>(&capture_);
  if (!helper) return false;
  (void)(*helper)->send(host::helper_command::Input{event});
  return true;
}

CaptureSlot& capture_slot() {
  static CaptureSlot slot(share_sink());
  return slot;
}

}  // namespace varno::video
