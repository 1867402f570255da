#pragma once
// What the capture benchmarks share: a drawing process that keeps a screen changing, and a capture sink that
// counts what it is given.
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

#include "host/screen_share.h"

namespace varno::bench {

// A child process that puts new 1920 × 1080 desktop-like pictures on the screen as fast as the X server takes
// them, so that a capturer always finds a changed screen. The caller kills and reaps it.
pid_t start_drawing(const std::string& display);

class CountingSink : public host::CaptureSink {
 public:
  std::optional<std::uint32_t> requested_display() override { return std::nullopt; }
  bool is_paused() override { return false; }
  bool keyframe_asked() override { return false; }
  bool hold() override { return false; }
  double bit_rate_scale() override { return 1.0; }
  std::optional<host::RefineRequest> take_refine_request() override { return std::nullopt; }
  const async::ThreadWake& wishes_wake() override { return wake_; }
  void on_frame(host::EncodedFrame f) override {
    bytes += f.bytes.size();
    ++frames;
  }
  void on_raw_tile(host::RawTile) override {}
  void on_display_shown(std::uint32_t) override {}
  void on_screen_hidden(bool) override {}
  void capture_gave_up() override {}

  std::atomic<int> frames{0};
  std::atomic<std::size_t> bytes{0};

 private:
  async::ThreadWake wake_;
};

}  // namespace varno::bench
