#pragma once
// The sharer's screen capture: one capture thread that duplicates one display, halves it to at most 2560 pixels a
// side, crops it to even sizes, converts it to NV12, finds the changed 64 × 64 blocks, encodes H.264 and hands
// each frame to its sink, following the sink's wishes (display, pause, key frame, bit rate, hold, refinement).
// Between changes of the screen and of the wishes the thread sleeps.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "host/capture_sink.h"
#include "varno/platform/desktop_duplication.h"
#include "varno/platform/h264_encoder.h"

namespace varno::host {

// The captured display's rectangle on the virtual desktop and its id, while a capture runs; the input injector
// maps pointer positions onto it.
class CaptureStatus {
 public:
  // The capture that publishes becomes the record's owner (any address unique to that capture while it runs).
  void publish(const void* capture, platform::DisplayArea display);
  // Empties the record, but only for its owner: a capture that replaced this one has published its own.
  void withdraw(const void* capture);
  [[nodiscard]] std::optional<platform::DisplayArea> get() const;

 private:
  mutable std::mutex lock_;
  const void* owner_ = nullptr;
  std::optional<platform::DisplayArea> display_;
};

struct CaptureTimings {
  // The longest sleep of a still or paused screen's capture; a change of the screen or a wish ends it at once.
  std::chrono::milliseconds still_wait{1'000};
  std::chrono::milliseconds encode_interval{33};
  std::chrono::milliseconds retry_wait{250};
  // Failures without a successful encode for this long end the loop.
  std::chrono::milliseconds give_up_after{10'000};
};

using EncoderOpener = std::function<std::expected<std::unique_ptr<platform::H264Encoder>, platform::H264EncodeError>(
    std::uint32_t width, std::uint32_t height, std::uint32_t bit_rate)>;

struct CaptureSetup {
  std::shared_ptr<platform::Desktop> desktop;
  std::shared_ptr<CaptureSink> sink;
  std::shared_ptr<CaptureStatus> status;
  EncoderOpener open_encoder = platform::open_h264_encoder;
  CaptureTimings timings;
  // Receives the debug lines of capture failures; none for the capture helper.
  std::function<void(std::string_view)> debug_line;
};

inline constexpr std::uint32_t max_encoded_side = 2560;

class ScreenShare {
 public:
  // Starts the capture thread and waits for its set-up: the first open of the asked display.
  [[nodiscard]] static std::expected<ScreenShare, std::string> start(CaptureSetup setup);

  ScreenShare(ScreenShare&&) noexcept = default;
  ScreenShare& operator=(ScreenShare&&) = delete;
  ~ScreenShare() { stop(); }

  // Ends the capture thread, waits for it, and publishes that no display is captured.
  void stop();

 private:
  ScreenShare(std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<std::atomic<bool>> ended,
              std::shared_ptr<CaptureSink> sink, std::thread thread, std::shared_ptr<CaptureStatus> status)
      : stop_(std::move(stop)), ended_(std::move(ended)), sink_(std::move(sink)), thread_(std::move(thread)),
        status_(std::move(status)) {}

  std::shared_ptr<std::atomic<bool>> stop_;
  std::shared_ptr<std::atomic<bool>> ended_;  // set by the capture thread as its loop returns
  std::shared_ptr<CaptureSink> sink_;         // its wake ends the capture thread's sleep for the stop
  std::thread thread_;
  std::shared_ptr<CaptureStatus> status_;
};

}  // namespace varno::host
