#include "protocol-vnc/server_reader.h"

#include <algorithm>
#include <cstring>

namespace varno::vnc {
namespace {

constexpr std::uint32_t max_cut_text = 1'048'576;
constexpr std::uint32_t max_zrle_data = 33'554'432;
constexpr std::uint16_t max_cursor_side = 512;
constexpr std::size_t rect_header = 12;

enum : std::int32_t {
  encoding_raw = 0,
  encoding_copy_rect = 1,
  encoding_zrle = 16,
  encoding_cursor = -239,
  encoding_desktop_size = -223,
};

VncEvent event(VncEventKind kind, Rect rect = {}, wire::Bytes text = {}) {
  return VncEvent{kind, rect, std::move(text)};
}

}  // namespace

ServerReader::ServerReader(std::uint16_t width, std::uint16_t height, SharedScreenSize screen_size)
    : framebuffer_(width, height), screen_size_(std::move(screen_size)) {}

VncResult<std::optional<VncEvent>> ServerReader::next(InputBuffer& in) {
  if (raw_) return continue_raw(in);
  if (zrle_) return continue_zrle(in);
  if (rectangles_left_ > 0) return next_rectangle(in);
  if (update_open_) {
    update_open_ = false;
    return event(VncEventKind::update_done);
  }
  return next_message(in);
}

VncResult<std::optional<VncEvent>> ServerReader::next_message(InputBuffer& in) {
  const wire::ByteView b = in.available();
  if (b.empty()) return std::nullopt;
  switch (b[0]) {
    case 0: {  // FramebufferUpdate: padding, rectangle count
      if (b.size() < 4) return std::nullopt;
      rectangles_left_ = wire::read_be<std::uint16_t>(b.data() + 2);
      update_open_ = true;
      in.consume(4);
      return next(in);
    }
    case 1:
      return protocol_fail("colour map sent for true colour");
    case 2:
      in.consume(1);
      return event(VncEventKind::bell);
    case 3: {  // ServerCutText: 3 padding bytes, length, text
      if (b.size() < 8) return std::nullopt;
      const std::uint32_t length = wire::read_be<std::uint32_t>(b.data() + 4);
      if (length > max_cut_text) return protocol_fail("clipboard text too long");
      if (b.size() < 8 + std::size_t{length}) return std::nullopt;
      VncEvent text_event = event(VncEventKind::clipboard_text, {}, wire::Bytes(b.begin() + 8, b.begin() + 8 + length));
      in.consume(8 + std::size_t{length});
      return text_event;
    }
    default:
      return protocol_fail("unknown message from server");
  }
}

VncResult<std::optional<VncEvent>> ServerReader::next_rectangle(InputBuffer& in) {
  const wire::ByteView b = in.available();
  if (b.size() < rect_header) return std::nullopt;
  const Rect r{wire::read_be<std::uint16_t>(b.data()), wire::read_be<std::uint16_t>(b.data() + 2),
               wire::read_be<std::uint16_t>(b.data() + 4), wire::read_be<std::uint16_t>(b.data() + 6)};
  const auto encoding = static_cast<std::int32_t>(wire::read_be<std::uint32_t>(b.data() + 8));
  const wire::ByteView body = b.subspan(rect_header);

  switch (encoding) {
    case encoding_raw:
      if (!framebuffer_.contains(r)) return protocol_fail("rectangle outside the screen");
      in.consume(rect_header);
      --rectangles_left_;
      raw_ = r;
      raw_rows_done_ = 0;
      return continue_raw(in);

    case encoding_copy_rect: {
      if (!framebuffer_.contains(r)) return protocol_fail("rectangle outside the screen");
      if (body.size() < 4) return std::nullopt;
      if (auto done = framebuffer_.copy_rect(r, wire::read_be<std::uint16_t>(body.data()),
                                             wire::read_be<std::uint16_t>(body.data() + 2));
          !done)
        return std::unexpected(done.error());
      in.consume(rect_header + 4);
      --rectangles_left_;
      return event(VncEventKind::drawn, r);
    }

    case encoding_zrle: {
      if (!framebuffer_.contains(r)) return protocol_fail("rectangle outside the screen");
      if (body.size() < 4) return std::nullopt;
      const std::uint32_t length = wire::read_be<std::uint32_t>(body.data());
      if (length > max_zrle_data) return protocol_fail("ZRLE data too long");
      in.consume(rect_header + 4);
      --rectangles_left_;
      zrle_ = r;
      zrle_left_ = length;
      zrle_decoder_.begin(r);
      return continue_zrle(in);
    }

    case encoding_cursor: {
      if (r.width > max_cursor_side || r.height > max_cursor_side) return protocol_fail("cursor too large");
      const std::size_t pixels = std::size_t{r.width} * r.height * 4;
      const std::size_t mask = (std::size_t{r.width} + 7) / 8 * r.height;
      if (body.size() < pixels + mask) return std::nullopt;
      VncEvent changed = read_cursor(r, body.first(pixels + mask));
      in.consume(rect_header + pixels + mask);
      --rectangles_left_;
      return changed;
    }

    case encoding_desktop_size:
      if (!screen_size_allowed(r.width, r.height)) return protocol_fail("screen size out of range");
      framebuffer_ = Framebuffer(r.width, r.height);
      screen_size_->store(pack_size(r.width, r.height));
      in.consume(rect_header);
      --rectangles_left_;
      return event(VncEventKind::size_changed, Rect{0, 0, r.width, r.height});

    default:
      return protocol_fail("encoding we did not ask for");
  }
}

VncResult<std::optional<VncEvent>> ServerReader::continue_zrle(InputBuffer& in) {
  const std::size_t n = std::min<std::size_t>(in.size(), zrle_left_);
  if (n > 0) {
    if (auto fed = zrle_decoder_.feed(in.available().first(n)); !fed) return std::unexpected(fed.error());
    in.consume(n);
    zrle_left_ -= static_cast<std::uint32_t>(n);
  }
  if (zrle_left_ > 0) return std::nullopt;
  const Rect r = *zrle_;
  zrle_.reset();
  if (auto drawn = zrle_decoder_.finish(framebuffer_); !drawn) return std::unexpected(drawn.error());
  return event(VncEventKind::drawn, r);
}

std::optional<VncEvent> ServerReader::continue_raw(InputBuffer& in) {
  const Rect r = *raw_;
  const std::size_t row_bytes = std::size_t{r.width} * 4;
  if (row_bytes > 0) {
    const wire::ByteView b = in.available();
    const std::size_t rows = std::min<std::size_t>(b.size() / row_bytes, r.height - raw_rows_done_);
    for (std::size_t i = 0; i < rows; ++i) {
      std::uint8_t* q = framebuffer_.at(r.x, r.y + raw_rows_done_ + static_cast<std::uint32_t>(i));
      std::memcpy(q, b.data() + i * row_bytes, row_bytes);
      for (std::size_t x = 3; x < row_bytes; x += 4) q[x] = 255;
    }
    in.consume(rows * row_bytes);
    raw_rows_done_ += static_cast<std::uint32_t>(rows);
    if (raw_rows_done_ < r.height) return std::nullopt;
  }
  raw_.reset();
  return event(VncEventKind::drawn, r);
}

VncEvent ServerReader::read_cursor(const Rect& r, wire::ByteView body) {
  if (r.width == 0 || r.height == 0) {
    cursor_.reset();
    return event(VncEventKind::cursor_changed);
  }
  const std::size_t pixels = std::size_t{r.width} * r.height * 4;
  const std::size_t mask_row = (std::size_t{r.width} + 7) / 8;
  CursorShape shape{wire::Bytes(body.begin(), body.begin() + pixels), r.width, r.height,
                    std::min<std::uint16_t>(r.x, r.width - 1), std::min<std::uint16_t>(r.y, r.height - 1)};
  const std::uint8_t* mask = body.data() + pixels;
  for (std::uint32_t y = 0; y < r.height; ++y) {
    for (std::uint32_t x = 0; x < r.width; ++x) {
      const bool opaque = (mask[y * mask_row + x / 8] >> (7 - x % 8)) & 1;
      shape.rgba[(std::size_t{y} * r.width + x) * 4 + 3] = opaque ? 255 : 0;
    }
  }
  cursor_ = std::move(shape);
  return event(VncEventKind::cursor_changed);
}

}  // namespace varno::vnc
