#include "protocol-vnc/zrle_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace varno::vnc {
namespace {

constexpr std::uint32_t tile_side = 64;
constexpr std::size_t grow_step = 262'144;
constexpr std::size_t min_free = 16'384;

std::unexpected<VncError> bad_data() { return protocol_fail("bad ZRLE data"); }

// A CPIXEL (red, green, blue) as the four framebuffer bytes red, green, blue, 255, in memory order.
inline std::uint32_t rgba(const std::uint8_t* p) noexcept {
  if constexpr (std::endian::native == std::endian::little)
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | 0xFF00'0000u;
  else
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | 0xFFu;
}

// The decompressed bytes of one rectangle, read front to back with every read checked.
class TileData {
 public:
  explicit TileData(wire::ByteView bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  [[nodiscard]] bool has(std::size_t n) const noexcept { return static_cast<std::size_t>(end_ - p_) >= n; }
  [[nodiscard]] const std::uint8_t* take(std::size_t n) noexcept {
    const std::uint8_t* at = p_;
    p_ += n;
    return at;
  }
  // A run length: 1 plus the following bytes, each 255 meaning that another follows. False when data ends.
  [[nodiscard]] bool run_length(std::size_t& length) noexcept {
    length = 1;
    for (;;) {
      if (p_ == end_) return false;
      const std::uint8_t b = *p_++;
      length += b;
      if (b != 255) return true;
      // A run can never exceed one tile; stopping the sum here keeps it from growing without end.
      if (length > tile_side * tile_side) return true;
    }
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// One tile of the framebuffer: width × height pixels starting at `origin`, `stride` bytes apart row to row.
struct Tile {
  std::uint8_t* origin;
  std::size_t stride;
  std::uint32_t width;
  std::uint32_t height;
};

// Writes pixels into a tile row by row; the caller checks that no more than the tile's pixels are written.
class TileWriter {
 public:
  explicit TileWriter(const Tile& t) : row_(t.origin), q_(t.origin), stride_(t.stride), width_(t.width) {}

  void put(std::uint32_t pixel) noexcept {
    std::memcpy(q_, &pixel, 4);
    q_ += 4;
    if (++column_ == width_) next_row();
  }
  void fill(std::uint32_t count, std::uint32_t pixel) noexcept {
    while (count > 0) {
      const std::uint32_t n = std::min(count, width_ - column_);
      for (std::uint32_t i = 0; i < n; ++i, q_ += 4) std::memcpy(q_, &pixel, 4);
      count -= n;
      column_ += n;
      if (column_ == width_) next_row();
    }
  }

 private:
  void next_row() noexcept {
    column_ = 0;
    row_ += stride_;
    q_ = row_;
  }

  std::uint8_t* row_;
  std::uint8_t* q_;
  std::size_t stride_;
  std::uint32_t width_;
  std::uint32_t column_ = 0;
};

[[nodiscard]] bool read_palette(TileData& in, std::uint32_t size, std::array<std::uint32_t, 128>& palette) {
  if (!in.has(std::size_t{size} * 3)) return false;
  const std::uint8_t* p = in.take(std::size_t{size} * 3);
  for (std::uint32_t i = 0; i < size; ++i) palette[i] = rgba(p + i * 3);
  return true;
}

[[nodiscard]] bool draw_raw(TileData& in, const Tile& t) {
  const std::size_t row_bytes = std::size_t{t.width} * 3;
  if (!in.has(row_bytes * t.height)) return false;
  for (std::uint32_t y = 0; y < t.height; ++y) {
    const std::uint8_t* p = in.take(row_bytes);
    std::uint8_t* q = t.origin + y * t.stride;
    for (std::uint32_t x = 0; x < t.width; ++x, p += 3, q += 4) {
      const std::uint32_t pixel = rgba(p);
      std::memcpy(q, &pixel, 4);
    }
  }
  return true;
}

[[nodiscard]] bool draw_packed(TileData& in, const Tile& t, std::uint32_t size) {
  std::array<std::uint32_t, 128> palette;
  if (!read_palette(in, size, palette)) return false;
  const std::uint32_t bits = size == 2 ? 1 : size <= 4 ? 2 : 4;
  const std::uint32_t mask = (1u << bits) - 1;
  const std::size_t row_bytes = (std::size_t{t.width} * bits + 7) / 8;
  if (!in.has(row_bytes * t.height)) return false;
  for (std::uint32_t y = 0; y < t.height; ++y) {
    const std::uint8_t* p = in.take(row_bytes);
    std::uint8_t* q = t.origin + y * t.stride;
    std::uint32_t shift = 8;
    for (std::uint32_t x = 0; x < t.width; ++x, q += 4) {
      if (shift == 0) {
        ++p;
        shift = 8;
      }
      shift -= bits;
      const std::uint32_t index = (*p >> shift) & mask;
      if (index >= size) return false;
      std::memcpy(q, &palette[index], 4);
    }
  }
  return true;
}

[[nodiscard]] bool draw_plain_rle(TileData& in, const Tile& t) {
  const std::uint32_t total = t.width * t.height;
  TileWriter out(t);
  for (std::uint32_t at = 0; at < total;) {
    if (!in.has(3)) return false;
    const std::uint32_t pixel = rgba(in.take(3));
    std::size_t length = 0;
    if (!in.run_length(length) || length > total - at) return false;
    out.fill(static_cast<std::uint32_t>(length), pixel);
    at += static_cast<std::uint32_t>(length);
  }
  return true;
}

[[nodiscard]] bool draw_palette_rle(TileData& in, const Tile& t, std::uint32_t size) {
  std::array<std::uint32_t, 128> palette;
  if (!read_palette(in, size, palette)) return false;
  const std::uint32_t total = t.width * t.height;
  TileWriter out(t);
  for (std::uint32_t at = 0; at < total;) {
    if (!in.has(1)) return false;
    const std::uint8_t b = *in.take(1);
    const std::uint32_t index = b & 0x7F;
    if (index >= size) return false;
    if (!(b & 0x80)) {
      out.put(palette[index]);
      ++at;
      continue;
    }
    std::size_t length = 0;
    if (!in.run_length(length) || length > total - at) return false;
    out.fill(static_cast<std::uint32_t>(length), palette[index]);
    at += static_cast<std::uint32_t>(length);
  }
  return true;
}

[[nodiscard]] bool draw_tile(TileData& in, const Tile& t) {
  if (!in.has(1)) return false;
  const std::uint8_t kind = *in.take(1);
  if (kind == 0) return draw_raw(in, t);
  if (kind == 1) {
    if (!in.has(3)) return false;
    TileWriter(t).fill(t.width * t.height, rgba(in.take(3)));
    return true;
  }
  if (kind <= 16) return draw_packed(in, t, kind);
  if (kind == 128) return draw_plain_rle(in, t);
  if (kind >= 130) return draw_palette_rle(in, t, kind - 128u);
  return false;  // 17 to 127 and 129 are not defined
}

}  // namespace

// The stream is inflated raw, after its zlib header has been checked here: a ZRLE stream never ends, so the
// checksum that zlib would keep for its end is never looked at, and computing it would only cost time.
ZrleDecoder::ZrleDecoder() { stream_ok_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }

bool ZrleDecoder::take_header(wire::ByteView& data) {
  while (header_.size() < 2 && !data.empty()) {
    header_.push_back(data.front());
    data = data.subspan(1);
  }
  if (header_.size() < 2) return true;
  if (header_checked_) return header_ok_;
  header_checked_ = true;
  const unsigned cmf = header_[0], flg = header_[1];
  header_ok_ = (cmf & 0x0F) == Z_DEFLATED && (cmf >> 4) + 8 <= MAX_WBITS && ((cmf << 8) | flg) % 31 == 0 &&
               !(flg & 0x20);  // no preset dictionary
  return header_ok_;
}

ZrleDecoder::~ZrleDecoder() {
  if (stream_ok_) inflateEnd(&stream_);
}

void ZrleDecoder::begin(const Rect& rect) {
  rect_ = rect;
  used_ = 0;
  const std::uint64_t columns = (rect.width + tile_side - 1) / tile_side;
  const std::uint64_t rows = (rect.height + tile_side - 1) / tile_side;
  limit_ = 4ull * rect.width * rect.height + columns * rows + 1024;
}

VncResult<void> ZrleDecoder::feed(wire::ByteView data) {
  if (!stream_ok_ || !take_header(data)) return bad_data();
  if (data.empty()) return {};
  stream_.next_in = const_cast<Bytef*>(data.data());
  stream_.avail_in = static_cast<uInt>(data.size());
  for (;;) {
    if (out_capacity_ - used_ < min_free) {
      const std::size_t capacity = out_capacity_ + std::max(grow_step, out_capacity_ / 2);
      auto bigger = std::unique_ptr<std::uint8_t[]>(new std::uint8_t[capacity]);
      if (used_ > 0) std::memcpy(bigger.get(), out_.get(), used_);
      out_ = std::move(bigger);
      out_capacity_ = capacity;
    }
    const std::size_t room = std::min<std::size_t>(out_capacity_ - used_, 1u << 30);
    stream_.next_out = out_.get() + used_;
    stream_.avail_out = static_cast<uInt>(room);
    const int status = ::inflate(&stream_, Z_SYNC_FLUSH);
    used_ += room - stream_.avail_out;
    if (used_ > limit_ || status == Z_STREAM_END) return bad_data();
    if (status != Z_OK && status != Z_BUF_ERROR) return bad_data();
    const bool filled = stream_.avail_out == 0;
    if (stream_.avail_in == 0 && !filled) return {};
    // The same output space again without any progress would loop for ever.
    if (status == Z_BUF_ERROR && !filled) return bad_data();
  }
}

VncResult<void> ZrleDecoder::finish(Framebuffer& framebuffer) {
  const Rect rect = rect_;
  if (!framebuffer.contains(rect)) return protocol_fail("rectangle outside the screen");
  TileData in(wire::ByteView(out_.get(), used_));
  const std::size_t stride = framebuffer.stride();
  for (std::uint32_t ty = 0; ty < rect.height; ty += tile_side) {
    for (std::uint32_t tx = 0; tx < rect.width; tx += tile_side) {
      const Tile tile{framebuffer.at(rect.x + tx, rect.y + ty), stride, std::min(tile_side, rect.width - tx),
                      std::min(tile_side, rect.height - ty)};
      if (!draw_tile(in, tile)) return bad_data();
    }
  }
  return {};
}

VncResult<void> ZrleDecoder::decode(wire::ByteView data, const Rect& rect, Framebuffer& framebuffer) {
  begin(rect);
  if (auto fed = feed(data); !fed) return fed;
  return finish(framebuffer);
}

}  // namespace varno::vnc
