#pragma once
// ZRLE rectangles: one zlib stream for the whole connection, whose output for each rectangle is cut into 64 × 64
// tiles drawn straight into the framebuffer. Every count in the data is checked against the tile before use, and
// nothing is written outside the rectangle, which the caller has checked against the framebuffer.
#include <zlib.h>

#include <cstdint>
#include <memory>

#include "protocol-vnc/framebuffer.h"
#include "protocol-vnc/vnc_error.h"
#include "wire/bytes.h"

namespace varno::vnc {

class ZrleDecoder {
 public:
  ZrleDecoder();
  ZrleDecoder(const ZrleDecoder&) = delete;
  ZrleDecoder& operator=(const ZrleDecoder&) = delete;
  ~ZrleDecoder();

  // Inflates the rectangle's data through the connection's stream and draws its tiles. The rectangle must lie
  // inside the framebuffer. A rectangle without pixels still inflates its data, which keeps the stream in step.
  [[nodiscard]] VncResult<void> decode(ByteView data, const Rect& rect, Framebuffer& framebuffer);

 private:
  // The decompressed bytes of the current rectangle, or an error.
  [[nodiscard]] VncResult<ByteView> inflate(ByteView data, std::uint64_t limit);

  z_stream stream_{};
  bool stream_ok_ = false;
  std::unique_ptr<std::uint8_t[]> out_;
  std::size_t out_capacity_ = 0;
};

}  // namespace varno::vnc
