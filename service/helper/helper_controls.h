#pragma once
// What the capture helper's command reader steers its capture thread with, and the sink through which that
// thread writes to the frames socket.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "host/capture_sink.h"
#include "varno/platform/local_pipes.h"

namespace varno::service::inline helper {

struct BitRateControl {
  std::atomic<std::uint16_t> scale_permille{1000};
  std::atomic<bool> hold{false};
};

struct DisplayChoice {
  std::optional<std::uint32_t> display_id;
  bool paused = false;
};

// Each lock is taken around one read or one write, never while another is held; every command that sets a wish
// signals changed afterwards.
struct HelperControls {
  std::atomic<bool> keyframe_requested{false};
  std::mutex refine_lock;
  std::optional<host::RefineRequest> refine;
  BitRateControl bit_rate;
  std::mutex display_lock;
  DisplayChoice display;
  async::ThreadWake changed;
};

// The capture loop's sink in the helper: wishes come from the controls, frames, tiles and display notices go to
// the frames socket, each message whole under the writer lock. A failed write is dropped: the loop goes on, and
// the helper ends only when the commands stream does.
class FramesPipeSink : public host::CaptureSink {
 public:
  FramesPipeSink(std::shared_ptr<HelperControls> controls, platform::PipeStream frames)
      : controls_(std::move(controls)), frames_(std::move(frames)) {}

  std::optional<std::uint32_t> requested_display() override;
  bool is_paused() override;
  bool keyframe_asked() override;
  bool hold() override;
  double bit_rate_scale() override;
  std::optional<host::RefineRequest> take_refine_request() override;
  const async::ThreadWake& wishes_wake() override { return controls_->changed; }
  void on_frame(host::EncodedFrame frame) override;
  void on_raw_tile(host::RawTile tile) override;
  void on_display_shown(std::uint32_t display) override;
  void on_screen_hidden(bool) override {}
  // The loop gave up: the frames socket closes so the core sees the video end, while commands are still read.
  void capture_gave_up() override;

  // Ends the frames socket for good (the capture thread has ended).
  void close();

 private:
  void write(const wire::Bytes& message);

  std::shared_ptr<HelperControls> controls_;
  std::mutex writer_lock_;
  platform::PipeStream frames_;
};

}  // namespace varno::service::helper
