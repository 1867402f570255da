#include "protocol-vnc/server_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "protocol-vnc/clipboard_text.h"
#include "protocol-vnc/testing/zrle_test_encoder.h"

namespace varno::vnc {
namespace {

using test::ZrleEncoder;

wire::Bytes rect_header(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, std::int32_t encoding) {
  wire::Bytes out;
  wire::append_be(out, x);
  wire::append_be(out, y);
  wire::append_be(out, w);
  wire::append_be(out, h);
  wire::append_be(out, static_cast<std::uint32_t>(encoding));
  return out;
}

wire::Bytes update(std::uint16_t count) {
  wire::Bytes out{0, 0};
  wire::append_be(out, count);
  return out;
}

wire::Bytes cat(std::initializer_list<wire::Bytes> parts) {
  wire::Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

wire::Bytes with_length(const wire::Bytes& data) {
  wire::Bytes out;
  wire::append_be(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

struct Reader {
  explicit Reader(std::uint16_t w = 8, std::uint16_t h = 8)
      : size(std::make_shared<std::atomic<std::uint32_t>>(pack_size(w, h))), reader(w, h, size) {}

  // Every event the bytes give, or the first error's text.
  std::vector<VncEvent> read_all(wire::ByteView bytes, std::string* error = nullptr) {
    in.append(bytes);
    std::vector<VncEvent> events;
    for (;;) {
      auto e = reader.next(in);
      if (!e) {
        if (error) *error = e.error().text;
        return events;
      }
      if (!*e) return events;
      events.push_back(std::move(**e));
    }
  }

  std::array<std::uint8_t, 4> pixel(std::uint32_t x, std::uint32_t y) const {
    std::array<std::uint8_t, 4> p;
    std::memcpy(p.data(), reader.framebuffer().pixels().data() + (y * reader.framebuffer().width() + x) * 4, 4);
    return p;
  }

  SharedScreenSize size;
  ServerReader reader;
  InputBuffer in;
};

std::string error_of(wire::ByteView bytes, std::uint16_t w = 8, std::uint16_t h = 8) {
  Reader r(w, h);
  std::string error;
  (void)r.read_all(bytes, &error);
  return error;
}

TEST(ServerReader, MalformedMessagesFailWithTheirTexts) {
  struct Case {
    const char* name;
    wire::Bytes bytes;
    std::string error;
  };
  wire::Bytes zrle_too_long = cat({update(1), rect_header(0, 0, 1, 1, 16)});
  wire::append_be<std::uint32_t>(zrle_too_long, 33'554'433);
  wire::Bytes cut_too_long{3, 0, 0, 0};
  wire::append_be<std::uint32_t>(cut_too_long, 1'048'577);
  const Case cases[] = {
      {"colour map", {1, 0, 0, 0, 0, 0}, "colour map sent for true colour"},
      {"unknown type", {9}, "unknown message from server"},
      {"cut text too long", cut_too_long, "clipboard text too long"},
      {"raw one column too wide", cat({update(1), rect_header(1, 0, 8, 1, 0)}), "rectangle outside the screen"},
      {"raw edge overflows 16 bits", cat({update(1), rect_header(65535, 0, 2, 1, 0)}), "rectangle outside the screen"},
      {"zrle outside", cat({update(1), rect_header(0, 7, 1, 2, 16)}), "rectangle outside the screen"},
      {"copy source outside", cat({update(1), rect_header(0, 0, 4, 4, 1), wire::Bytes{0, 5, 0, 0}}),
       "rectangle outside the screen"},
      {"copy destination outside", cat({update(1), rect_header(5, 0, 4, 4, 1), wire::Bytes{0, 0, 0, 0}}),
       "rectangle outside the screen"},
      {"zrle data too long", zrle_too_long, "ZRLE data too long"},
      {"cursor too wide", cat({update(1), rect_header(0, 0, 513, 1, -239)}), "cursor too large"},
      {"cursor too tall", cat({update(1), rect_header(0, 0, 1, 513, -239)}), "cursor too large"},
      {"desktop 7681 x 4320", cat({update(1), rect_header(0, 0, 7681, 4320, -223)}), "screen size out of range"},
      {"desktop 0 wide", cat({update(1), rect_header(0, 0, 0, 10, -223)}), "screen size out of range"},
      {"desktop 16385 high", cat({update(1), rect_header(0, 0, 1, 16385, -223)}), "screen size out of range"},
      {"unasked encoding", cat({update(1), rect_header(0, 0, 1, 1, 5)}), "encoding we did not ask for"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(c.bytes), c.error);
  }
}

TEST(ServerReader, ReadsEachKindOfMessage) {
  Reader r;
  wire::Bytes raw = cat({update(3), rect_header(6, 7, 2, 1, 0), wire::Bytes{1, 2, 3, 0, 4, 5, 6, 0},
                         rect_header(0, 0, 0, 5, 0), rect_header(0, 0, 3, 0, 16), with_length({})});
  // The empty ZRLE rectangle still has (empty) data; an empty update ends at once.
  wire::Bytes rest = cat({update(0), wire::Bytes{2}, wire::Bytes{3, 0, 0, 0, 0, 0, 0, 4, 0x63, 0x61, 0x66, 0xE9}});
  const auto events = r.read_all(cat({raw, rest}));
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[0], (VncEvent{VncEventKind::drawn, {6, 7, 2, 1}, {}}));
  EXPECT_EQ(events[1].kind, VncEventKind::drawn);
  EXPECT_EQ(events[2].kind, VncEventKind::drawn);
  EXPECT_EQ(events[3].kind, VncEventKind::update_done);
  EXPECT_EQ(events[4].kind, VncEventKind::update_done);
  EXPECT_EQ(events[5].kind, VncEventKind::bell);
  EXPECT_EQ(events[6].kind, VncEventKind::clipboard_text);
  EXPECT_EQ(text_from_server(events[6].text), "caf\xC3\xA9");
  EXPECT_EQ(r.pixel(6, 7), (std::array<std::uint8_t, 4>{1, 2, 3, 255}));
  EXPECT_EQ(r.pixel(7, 7), (std::array<std::uint8_t, 4>{4, 5, 6, 255}));
  EXPECT_EQ(r.pixel(0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));  // never drawn
}

TEST(ServerReader, SplitAnywhereGivesTheSameEventsAndPicture) {
  ZrleEncoder z;
  wire::Bytes picture(16 * 16 * 4);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7 / 5);
  const wire::Bytes stream =
      cat({update(3), z.rectangle(picture.data(), 64, 0, 0, 16, 8), rect_header(0, 8, 16, 8, 0),
           wire::Bytes(picture.begin(), picture.begin() + 16 * 8 * 4), rect_header(1, 1, 4, 4, 1),
           wire::Bytes{0, 0, 0, 8}, update(1), z.rectangle(picture.data() + 2 * 64 + 2 * 4, 64, 2, 2, 14, 14)});
  Reader whole(16, 16);
  const auto expected = whole.read_all(stream);
  ASSERT_EQ(expected.size(), 6u);
  Reader bytewise(16, 16);
  std::vector<VncEvent> events;
  for (std::uint8_t b : stream) {
    auto got = bytewise.read_all(wire::Bytes{b});
    events.insert(events.end(), got.begin(), got.end());
  }
  EXPECT_EQ(events, expected);
  EXPECT_EQ(bytewise.reader.framebuffer().pixels(), whole.reader.framebuffer().pixels());
}

TEST(ServerReader, CopyRectOverlapsLikeACopyThroughABuffer) {
  for (int dy : {1, -1}) {
    SCOPED_TRACE(dy);
    Reader r;
    wire::Bytes pixels(8 * 8 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i);
    (void)r.read_all(cat({update(1), rect_header(0, 0, 8, 8, 0), pixels}));
    wire::Bytes before = r.reader.framebuffer().pixels();
    const std::uint16_t src_y = dy > 0 ? 0 : 1, dst_y = dy > 0 ? 1 : 0;
    wire::Bytes copy{0, 1};
    wire::append_be(copy, src_y);
    (void)r.read_all(cat({update(1), rect_header(2, dst_y, 5, 7, 1), copy}));
    wire::Bytes expected = before;
    for (int y = 0; y < 7; ++y)
      std::memcpy(expected.data() + ((dst_y + y) * 8 + 2) * 4, before.data() + ((src_y + y) * 8 + 1) * 4, 20);
    EXPECT_EQ(r.reader.framebuffer().pixels(), expected);
  }
}

TEST(ServerReader, CursorShapeTakesAlphaFromItsMask) {
  Reader r;
  // 9 × 2 with the hot spot (20, 1) beyond the width: clamped to the last column.
  wire::Bytes body(9 * 2 * 4, 7);
  body.insert(body.end(), {0x80, 0x80, 0x7F, 0x00});  // row 0: columns 0 and 8; row 1: columns 1 to 7
  auto events = r.read_all(cat({update(1), rect_header(20, 1, 9, 2, -239), body}));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, VncEventKind::cursor_changed);
  const auto& c = *r.reader.cursor();
  EXPECT_EQ(c.hot_x, 8);
  EXPECT_EQ(c.hot_y, 1);
  std::string alpha;
  for (std::size_t i = 3; i < c.rgba.size(); i += 4) alpha += c.rgba[i] ? '#' : '.';
  EXPECT_EQ(alpha, "#.......#" ".#######.");

  events = r.read_all(cat({update(1), rect_header(0, 0, 0, 4, -239)}));
  EXPECT_EQ(events[0].kind, VncEventKind::cursor_changed);
  EXPECT_FALSE(r.reader.cursor());

  wire::Bytes big(512 * 512 * 4 + 64 * 512, 0);
  events = r.read_all(cat({update(1), rect_header(0, 0, 512, 512, -239), big}));
  EXPECT_EQ(events[0].kind, VncEventKind::cursor_changed);
}

TEST(ServerReader, DesktopSizeReplacesTheFramebuffer) {
  Reader r;
  const auto events = r.read_all(cat({update(1), rect_header(0, 0, 7680, 4320, -223)}));
  ASSERT_EQ(events[0], (VncEvent{VncEventKind::size_changed, {0, 0, 7680, 4320}, {}}));
  EXPECT_EQ(r.size->load(), pack_size(7680, 4320));
  const auto& fb = r.reader.framebuffer();
  EXPECT_EQ(fb.pixels().size(), 7680u * 4320 * 4);
  EXPECT_TRUE(std::all_of(fb.pixels().begin(), fb.pixels().end(), [](std::uint8_t b) { return b == 0; }));
}

// A ZRLE rectangle of w × h at (0, 0) whose tile bytes are given as they are.
wire::Bytes zrle_rect(ZrleEncoder& z, std::uint16_t w, std::uint16_t h, const wire::Bytes& tiles) {
  return cat({rect_header(0, 0, w, h, 16), with_length(z.compress(tiles))});
}

TEST(ZrleDecoder, SubEncodingsAndTheirLimits) {
  struct Case {
    const char* name;
    std::uint16_t w, h;
    wire::Bytes tiles;
    std::string error;  // empty: decodes
  };
  wire::Bytes long_run{128, 9, 9, 9, 255, 255, 0};  // one colour, 1 + 255 + 255 + 0 = 511 pixels
  wire::Bytes long_run_and_one = cat({long_run, wire::Bytes{1, 1, 1, 0}});
  wire::Bytes short_palette_rle{130, 1, 1, 1, 2, 2, 2, 0x80 | 0, 2, 1};  // 3 of colour 0, 1 of colour 1
  const Case cases[] = {
      {"sub-encoding 17", 2, 2, {17}, "bad ZRLE data"},
      {"sub-encoding 127", 2, 2, {127}, "bad ZRLE data"},
      {"sub-encoding 129", 2, 2, {129}, "bad ZRLE data"},
      {"palette rle with two colours", 2, 2, short_palette_rle, ""},
      {"palette index equal to the size", 2, 2, {130, 1, 1, 1, 2, 2, 2, 0x82, 2}, "bad ZRLE data"},
      {"packed index equal to the size", 2, 1, {3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0b1100'0000}, "bad ZRLE data"},
      {"run of 511 pixels", 64, 8, long_run_and_one, ""},
      {"run past the tile", 64, 7, long_run, "bad ZRLE data"},
      {"tile cut short", 2, 2, {0, 1, 2, 3}, "bad ZRLE data"},
      {"missing run length", 2, 2, {128, 1, 2, 3}, "bad ZRLE data"},
      {"leftover bytes ignored", 1, 1, {1, 5, 6, 7, 99, 99}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZrleEncoder z;
    Reader r(512, 8);
    std::string error;
    (void)r.read_all(cat({update(1), zrle_rect(z, c.w, c.h, c.tiles)}), &error);
    EXPECT_EQ(error, c.error);
  }
}

TEST(ZrleDecoder, DecodedRectanglesMatchTheirSource) {
  // The encoder picks a different sub-encoding per tile: photo-like tiles go raw, flat ones solid or palette.
  const std::uint16_t w = 200, h = 130;
  wire::Bytes picture(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = picture.data() + (y * w + x) * 4;
      const bool noisy = x >= 128, banded = y >= 64;
      p[0] = static_cast<std::uint8_t>(noisy ? x * 31 + y * 17 : banded ? (x / 7) % 3 * 80 : 40);
      p[1] = static_cast<std::uint8_t>(noisy ? x * y : banded ? (x / 5) % 11 * 20 : 90);
      p[2] = static_cast<std::uint8_t>(noisy ? y * 13 : 200);
      p[3] = 255;
    }
  ZrleEncoder z;
  Reader r(w, h);
  // Two rectangles through one stream: the second has no zlib header of its own.
  const auto events = r.read_all(cat({update(2), z.rectangle(picture.data(), w * 4, 0, 0, w, 64),
                                      z.rectangle(picture.data() + 64 * w * 4, w * 4, 0, 64, w, h - 64)}));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(r.reader.framebuffer().pixels(), picture);
}

TEST(ZrleDecoder, OutputBeyondTheRectanglesBoundFails) {
  // 1 × 1 allows 4 + 1 + 1024 decompressed bytes; 2000 zero bytes are more.
  ZrleEncoder z;
  wire::Bytes tiles{1, 1, 2, 3};
  tiles.resize(2000, 0);
  EXPECT_EQ(error_of(cat({update(1), zrle_rect(z, 1, 1, tiles)})), "bad ZRLE data");
  // Data that is not a zlib stream at all.
  EXPECT_EQ(error_of(cat({update(1), rect_header(0, 0, 1, 1, 16), with_length(wire::Bytes{1, 2, 3, 4})})),
            "bad ZRLE data");
}

TEST(ClipboardText, ConversionsBothWays) {
  EXPECT_EQ(text_from_server(wire::Bytes{0x63, 0x61, 0x66, 0xE9}), "caf\xC3\xA9");
  EXPECT_EQ(text_from_server(wire::as_bytes("caf\xC3\xA9")), "caf\xC3\xA9");
  EXPECT_EQ(text_to_server("a\r\nb"), (wire::Bytes{'a', '\n', 'b'}));
  EXPECT_EQ(text_to_server("caf\xC3\xA9"), (wire::Bytes{'c', 'a', 'f', 0xE9}));
  EXPECT_EQ(text_to_server("5 \xE2\x82\xAC"), (wire::Bytes{'5', ' ', 0xE2, 0x82, 0xAC}));
  std::string big;
  for (int i = 0; i < 1'048'577; ++i) big += "\xC3\xBF";  // U+00FF: one byte each on the wire
  EXPECT_FALSE(text_to_server(big));
  big.resize(big.size() - 2);
  EXPECT_EQ(text_to_server(big)->size(), 1'048'576u);
}

}  // namespace
}  // namespace varno::vnc
