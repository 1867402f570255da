#pragma once
// Duplication of one display of the desktop into BGRA pictures, with the pointer's shape and position, and the
// list of the machine's displays. A duplicator is opened, used and dropped on one thread (the capture thread);
// while it is open the display and the system are kept awake.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "async/thread_wake.h"
#include "media/display_info.h"
#include "media/picture.h"

namespace varno::platform {

// The display's rectangle on the virtual desktop, in desktop pixels, and its id (never 0).
struct DisplayArea {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  std::uint32_t id = 0;

  bool operator==(const DisplayArea&) const = default;
};

enum class PointerKind { monochrome, color, masked_color };

// A pointer image as the desktop hands it out. color and masked_color rows hold width B, G, R, A pixels;
// monochrome holds rows of AND mask bits followed by as many rows of XOR mask bits (most significant bit first).
// x, y place the image's top-left pixel in the display's coordinates.
struct PointerShape {
  wire::Bytes bytes;
  std::uint32_t width = 0;
  std::uint32_t rows = 0;
  std::uint32_t pitch = 0;
  PointerKind kind = PointerKind::color;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool visible = false;
};

enum class FrameResult {
  updated,      // a new desktop image or pointer information arrived
  unchanged,    // nothing new within the time-out
  access_lost,  // the duplication is no longer valid (the screen layout changed): open again
};

// Why a duplicator stopped working; open another.
enum class CaptureError : std::uint8_t {
  ConnectionLost,  // the connection to the display server failed
  RequestRefused,  // the display server refused a request the duplication relies on
  NoScreenImage,   // the display server did not hand out the screen's picture
  ImageTooSmall,   // the picture handed out is smaller than the screen
};

[[nodiscard]] constexpr std::string_view text(CaptureError error) noexcept {
  switch (error) {
    case CaptureError::ConnectionLost: return "the X connection failed";
    case CaptureError::RequestRefused: return "the X server refused a request";
    case CaptureError::NoScreenImage: return "the X server did not hand out the screen";
    case CaptureError::ImageTooSmall: return "the X server's picture is smaller than the screen";
  }
  return "the X connection failed";
}

struct OpenError {
  enum class Kind { AccessDenied, Failed };
  Kind kind = Kind::Failed;
  std::string text;
};

class Duplicator {
 public:
  virtual ~Duplicator() = default;

  // Waits at most timeout for a change of the display's picture or pointer and takes it in; a signal of wake
  // ends the wait early (unchanged when nothing else came), and is left for its owner to clear.
  [[nodiscard]] virtual std::expected<FrameResult, CaptureError> next_frame(std::chrono::milliseconds timeout,
                                                                           const async::ThreadWake& wake) = 0;

  // The latest desktop image (BGRA, A 255): 0 × 0 and empty until the first one.
  virtual const media::Picture& picture() const noexcept = 0;
  // The rows of picture() that the images taken in since the last call may have changed: all of them unless the
  // duplicator knows better. The pointer is drawn by the caller and is no part of these rows.
  [[nodiscard]] virtual media::Rows take_changed_rows() { return {0, picture().height}; }
  // The last pointer shape with the current position and visibility; none until the first shape.
  virtual const std::optional<PointerShape>& pointer() const noexcept = 0;
  virtual DisplayArea display() const noexcept = 0;
};

// The machine's desktop: its displays and their duplication.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // Opens the display with this id, or the primary display when none is asked for or the id no longer exists.
  [[nodiscard]] virtual std::expected<std::unique_ptr<Duplicator>, OpenError> open_duplicator(
      std::optional<std::uint32_t> display) = 0;

  // The displays, the primary one first; empty when they cannot be listed.
  virtual std::vector<media::DisplayInfo> display_list() = 0;
};

// The desktop of the X display with this name (empty: the DISPLAY of the environment).
[[nodiscard]] std::unique_ptr<Desktop> x11_desktop(std::string display_name);

}  // namespace varno::platform
