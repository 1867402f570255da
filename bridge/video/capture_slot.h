#pragma once
// The sharer's one running capture: in this process, or through the capture helper that the service starts when
// the session must reach administrator windows and the lock screen. The capture feeds the share sink.
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "host/helper_pipes.h"
#include "host/screen_share.h"
#include "varno/platform/desktop_duplication.h"
#include "varno/platform/input_injection.h"
#include "varno/platform/local_pipes.h"
#include "video/share_sink.h"

namespace varno::video {

// What starting a capture needs of the machine.
struct CaptureEnvironment {
  std::shared_ptr<platform::Desktop> desktop;
  std::shared_ptr<host::CaptureStatus> status;
  platform::PipePlaces places;
  host::EncoderOpener open_encoder = platform::open_h264_encoder;
};

class CaptureSlot {
 public:
  // A running capture: through the capture helper, or in this process; none while the slot is empty. Letting one
  // go stops it.
  using Capture = std::variant<std::monostate, std::shared_ptr<host::HelperConnection>,
                               std::unique_ptr<host::ScreenShare>>;
  // Who put the capture into the slot: only its owner stops it, so a share that ends leaves alone the capture of
  // a newer share that took the slot over.
  using Owner = const void*;

  explicit CaptureSlot(std::shared_ptr<ShareSinkCell> sink) : sink_(std::move(sink)) {}

  // Opens a capture that feeds the sink. An administrator capture asks the service for a capture helper; when
  // any step of that fails it falls back to capturing in this process, whose failure alone is reported. It blocks
  // on the service, the helper's pipes and the display: callers on the asynchronous runtime run it on the
  // blocking pool. The capture runs until it is let go or put into the slot.
  [[nodiscard]] std::expected<Capture, std::string> open_capture(bool administrator, const CaptureEnvironment& env);

  // Puts an opened capture into the slot for `owner` and lets the previous one go, whoever owned it.
  void install(Capture capture, Owner owner);

  // When `owner` holds the slot: stops the capture (its threads are joined here) and then lets the session's sink
  // go. Otherwise nothing.
  void stop_capture(Owner owner);

  // True unless the capture helper is connected.
  [[nodiscard]] bool helper_absent();

  // Sends the event to the connected capture helper and gives true (a failed send is ignored); false without a
  // helper, and the caller injects the event itself.
  [[nodiscard]] bool send_input_to_helper(const platform::InputEvent& event);

 private:
  // Stops a capture taken out of the slot, outside the lock.
  static void stop(Capture capture);

  std::shared_ptr<ShareSinkCell> sink_;
  std::mutex lock_;
  Capture capture_;
  Owner owner_ = nullptr;
};

// The one capture slot of the process, feeding share_sink().
[[nodiscard]] CaptureSlot& capture_slot();

}  // namespace varno::video
