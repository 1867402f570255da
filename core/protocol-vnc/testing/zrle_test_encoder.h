#pragma once
// A ZRLE encoder for tests, the fuzz seeds and the benchmark: one deflate stream for the connection, each tile
// in the smallest of solid, packed palette, palette RLE, plain RLE and raw, as servers choose.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "wire/bytes.h"

namespace varno::vnc::test {

class ZrleEncoder {
 public:
  ZrleEncoder() { deflateInit(&stream_, Z_DEFAULT_COMPRESSION); }
  ZrleEncoder(const ZrleEncoder&) = delete;
  ~ZrleEncoder() { deflateEnd(&stream_); }

  // Compresses tile bytes as the next rectangle's data, flushed so that the rectangle ends on a byte boundary.
  wire::Bytes compress(wire::ByteView raw) {
    wire::Bytes out(raw.size() + raw.size() / 8 + 64);
    stream_.next_in = const_cast<Bytef*>(raw.data());
    stream_.avail_in = static_cast<uInt>(raw.size());
    std::size_t used = 0;
    do {
      if (out.size() - used < 64) out.resize(out.size() * 2);
      stream_.next_out = out.data() + used;
      stream_.avail_out = static_cast<uInt>(out.size() - used);
      deflate(&stream_, Z_SYNC_FLUSH);
      used = out.size() - stream_.avail_out;
    } while (stream_.avail_out == 0);
    out.resize(used);
    return out;
  }

  // The uncompressed tile bytes of a rectangle of RGBA pixels (`stride` bytes a row).
  static wire::Bytes tiles(const std::uint8_t* rgba, std::size_t stride, std::uint32_t width, std::uint32_t height) {
    wire::Bytes out;
    for (std::uint32_t ty = 0; ty < height; ty += 64)
      for (std::uint32_t tx = 0; tx < width; tx += 64)
        tile(out, rgba + ty * stride + tx * 4, stride, std::min(64u, width - tx), std::min(64u, height - ty));
    return out;
  }

  // A whole rectangle message: header with encoding 16, data length, data.
  wire::Bytes rectangle(const std::uint8_t* rgba, std::size_t stride, std::uint16_t x, std::uint16_t y, std::uint16_t w,
                        std::uint16_t h) {
    const wire::Bytes data = compress(tiles(rgba, stride, w, h));
    wire::Bytes out;
    wire::append_be(out, x);
    wire::append_be(out, y);
    wire::append_be(out, w);
    wire::append_be(out, h);
    wire::append_be<std::uint32_t>(out, 16);
    wire::append_be(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
  }

 private:
  static std::uint32_t key(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16; }
  static void cpixel(wire::Bytes& out, std::uint32_t k) {
    out.insert(out.end(), {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8),
                           static_cast<std::uint8_t>(k >> 16)});
  }
  static void run(wire::Bytes& out, std::size_t length) {
    for (length -= 1; length >= 255; length -= 255) out.push_back(255);
    out.push_back(static_cast<std::uint8_t>(length));
  }

  static void tile(wire::Bytes& out, const std::uint8_t* p, std::size_t stride, std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint32_t> px;
    px.reserve(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) px.push_back(key(p + y * stride + x * 4));
    std::vector<std::uint32_t> palette;
    for (std::uint32_t k : px) {
      if (std::find(palette.begin(), palette.end(), k) != palette.end()) continue;
      palette.push_back(k);
      if (palette.size() > 127) break;
    }
    if (palette.size() == 1) {
      out.push_back(1);
      cpixel(out, palette[0]);
      return;
    }
    std::vector<wire::Bytes> candidates;
    {
      wire::Bytes raw{0};
      for (std::uint32_t k : px) cpixel(raw, k);
      candidates.push_back(std::move(raw));
    }
    {
      wire::Bytes plain{128};
      for (std::size_t i = 0; i < px.size();) {
        std::size_t j = i;
        while (j < px.size() && px[j] == px[i]) ++j;
        cpixel(plain, px[i]);
        run(plain, j - i);
        i = j;
      }
      candidates.push_back(std::move(plain));
    }
    if (palette.size() <= 127) {
      auto index = [&](std::uint32_t k) {
        return static_cast<std::uint8_t>(std::find(palette.begin(), palette.end(), k) - palette.begin());
      };
      wire::Bytes prle{static_cast<std::uint8_t>(128 + palette.size())};
      for (std::uint32_t k : palette) cpixel(prle, k);
      for (std::size_t i = 0; i < px.size();) {
        std::size_t j = i;
        while (j < px.size() && px[j] == px[i]) ++j;
        if (j - i == 1) {
          prle.push_back(index(px[i]));
        } else {
          prle.push_back(static_cast<std::uint8_t>(index(px[i]) | 0x80));
          run(prle, j - i);
        }
        i = j;
      }
      candidates.push_back(std::move(prle));
      if (palette.size() <= 16) {
        const std::uint32_t bits = palette.size() == 2 ? 1 : palette.size() <= 4 ? 2 : 4;
        wire::Bytes packed{static_cast<std::uint8_t>(palette.size())};
        for (std::uint32_t k : palette) cpixel(packed, k);
        for (std::uint32_t y = 0; y < h; ++y) {
          std::uint8_t byte = 0;
          std::uint32_t used = 0;
          for (std::uint32_t x = 0; x < w; ++x) {
            byte = static_cast<std::uint8_t>(byte | index(px[y * w + x]) << (8 - bits - used));
            used += bits;
            if (used == 8) {
              packed.push_back(byte);
              byte = 0;
              used = 0;
            }
          }
          if (used > 0) packed.push_back(byte);
        }
        candidates.push_back(std::move(packed));
      }
    }
    const auto best = std::min_element(candidates.begin(), candidates.end(),
                                       [](const wire::Bytes& a, const wire::Bytes& b) { return a.size() < b.size(); });
    out.insert(out.end(), best->begin(), best->end());
  }

  z_stream stream_{};
};

}  // namespace varno::vnc::test
