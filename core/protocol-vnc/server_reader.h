#pragma once
// The server's messages, read from bytes that have arrived and applied to the framebuffer and the cursor. One
// call gives at most one event; when the bytes for the next one have not all arrived it gives nothing and
// keeps them, so reading can stop between any two reads without losing or splitting a message.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "protocol-vnc/framebuffer.h"
#include "protocol-vnc/input_buffer.h"
#include "protocol-vnc/vnc_error.h"
#include "protocol-vnc/zrle_decoder.h"
#include "wire/bytes.h"

namespace varno::vnc {

enum class VncEventKind : std::uint8_t { cursor_changed, drawn, size_changed, update_done, bell, clipboard_text };

struct VncEvent {
  VncEventKind kind = VncEventKind::update_done;
  Rect rect;   // drawn: the rectangle; size_changed: the new width and height
  wire::Bytes text;  // clipboard_text: the bytes as the server sent them

  bool operator==(const VncEvent&) const = default;
};

struct CursorShape {
  wire::Bytes rgba;  // width × height × 4
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t hot_x = 0;
  std::uint16_t hot_y = 0;
};

// The screen size shared with the writer: width in the high 16 bits, height in the low 16.
using SharedScreenSize = std::shared_ptr<std::atomic<std::uint32_t>>;

[[nodiscard]] constexpr std::uint32_t pack_size(std::uint32_t width, std::uint32_t height) noexcept {
  return width << 16 | height;
}

// Sides from 1 to 16384 and an area of at most 7680 × 4320.
[[nodiscard]] constexpr bool screen_size_allowed(std::uint32_t width, std::uint32_t height) noexcept {
  return width >= 1 && width <= 16384 && height >= 1 && height <= 16384 &&
         std::uint64_t{width} * height <= 33'177'600;
}

class ServerReader {
 public:
  ServerReader(std::uint16_t width, std::uint16_t height, SharedScreenSize screen_size);

  // The next event from the front of `in`, consuming its bytes; nothing when more bytes are needed. After an
  // error the reader must not be used again.
  [[nodiscard]] VncResult<std::optional<VncEvent>> next(InputBuffer& in);

  [[nodiscard]] const Framebuffer& framebuffer() const noexcept { return framebuffer_; }
  [[nodiscard]] const std::optional<CursorShape>& cursor() const noexcept { return cursor_; }

 private:
  [[nodiscard]] VncResult<std::optional<VncEvent>> next_message(InputBuffer& in);
  [[nodiscard]] VncResult<std::optional<VncEvent>> next_rectangle(InputBuffer& in);
  [[nodiscard]] std::optional<VncEvent> continue_raw(InputBuffer& in);
  [[nodiscard]] VncResult<std::optional<VncEvent>> continue_zrle(InputBuffer& in);
  [[nodiscard]] VncEvent read_cursor(const Rect& r, wire::ByteView body);

  Framebuffer framebuffer_;
  SharedScreenSize screen_size_;
  std::optional<CursorShape> cursor_;
  ZrleDecoder zrle_decoder_;
  std::uint16_t rectangles_left_ = 0;
  bool update_open_ = false;
  // A Raw rectangle whose rows are still arriving: they go straight into the framebuffer.
  std::optional<Rect> raw_;
  std::uint32_t raw_rows_done_ = 0;
  // A ZRLE rectangle whose data is still arriving: each piece is inflated as it comes.
  std::optional<Rect> zrle_;
  std::uint32_t zrle_left_ = 0;
};

}  // namespace varno::vnc
