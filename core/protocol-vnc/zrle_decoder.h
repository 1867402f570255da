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

  // A rectangle's data may arrive in pieces: begin() starts it, feed() inflates each piece through the
  // connection's stream as it comes, finish() draws the tiles once all of it is there. The rectangle must lie
  // inside the framebuffer. A rectangle without pixels still inflates its data, which keeps the stream in step.
  void begin(const Rect& rect);
  [[nodiscard]] VncResult<void> feed(wire::ByteView data);
  [[nodiscard]] VncResult<void> finish(Framebuffer& framebuffer);

  // All three at once.
  [[nodiscard]] VncResult<void> decode(wire::ByteView data, const Rect& rect, Framebuffer& framebuffer);

 private:
  // Takes the stream's 2-byte zlib header from the front of the data (it may come split across rectangles);
  // false when it is not a valid header.
  [[nodiscard]] bool take_header(wire::ByteView& data);

  z_stream stream_{};
  bool stream_ok_ = false;
  wire::Bytes header_;
  bool header_checked_ = false;
  bool header_ok_ = false;
  std::unique_ptr<std::uint8_t[]> out_;
  std::size_t out_capacity_ = 0;
  // The rectangle under way: its decompressed bytes so far and the most its pixels can need.
  Rect rect_;
  std::size_t used_ = 0;
  std::uint64_t limit_ = 0;
};

}  // namespace varno::vnc
