#pragma once
// What the capture pipeline hands on and the wishes it follows. The core's video hand-off and the capture
// helper's frames pipe both offer these operations; the pipeline reaches the rest of the system only through them.
#include <cstdint>
#include <optional>
#include <vector>

#include "async/thread_wake.h"
#include "wire/bytes.h"

namespace varno::host {

// One H.264 access unit with its changed-block bitmap (none: the whole picture counts as changed).
struct EncodedFrame {
  wire::Bytes bytes;
  std::optional<wire::Bytes> changed;
  std::uint32_t capture_ms = 0;
  bool key = false;
};

// A lossless BGRA rectangle of the last encoded picture, answering a refine request.
struct RawTile {
  wire::Bytes pixels;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t capture_ms = 0;
  std::uint32_t request_width = 0;
};

struct Area {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const Area&) const = default;
};

// The viewer's request for lossless areas of a picture of width × height.
struct RefineRequest {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Area> areas;
};

class CaptureSink {
 public:
  virtual ~CaptureSink() = default;
  virtual std::optional<std::uint32_t> requested_display() = 0;
  virtual bool is_paused() = 0;
  // Takes the key-frame wish: true once per wish.
  virtual bool keyframe_asked() = 0;
  virtual bool hold() = 0;
  virtual double bit_rate_scale() = 0;
  virtual std::optional<RefineRequest> take_refine_request() = 0;
  // Signalled whenever a wish above changes (a key frame or refinement asked, a display, pause or hold set), so
  // that the capture of a still screen sleeps until then.
  virtual const async::ThreadWake& wishes_wake() = 0;
  virtual void on_frame(EncodedFrame frame) = 0;
  virtual void on_raw_tile(RawTile tile) = 0;
  virtual void on_display_shown(std::uint32_t display) = 0;
  virtual void on_screen_hidden(bool hidden) = 0;
  virtual void capture_gave_up() = 0;
};

}  // namespace varno::host
