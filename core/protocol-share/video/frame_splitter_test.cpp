#include "protocol-share/video/frame_splitter.h"

#include <gtest/gtest.h>

#include "protocol-share/video/piece_header.h"

namespace varno::video {
namespace {

wire::Bytes pattern(std::size_t n) {
  wire::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return b;
}

TEST(FrameSplitter, TableOfSizes) {
  struct Case {
    const char* name;
    std::size_t length;
    std::uint64_t mtu;
    std::optional<std::size_t> pieces;  // absent: the splitter refuses
    std::size_t last_piece_size = 0;
  };
  const Case cases[] = {
      {"mtu zero", 10, 0, std::nullopt},
      {"mtu of the header alone", 10, 13, std::nullopt},
      {"mtu of the header alone, empty frame", 0, 13, std::nullopt},
      {"empty frame", 0, 1175, 1, 13},
      {"one byte a piece", 3, 14, 3, 14},
      {"exact multiple", 300, 113, 3, 113},
      {"one byte over", 301, 113, 4, 14},
      {"one byte under", 299, 113, 3, 112},
      {"fits one piece exactly", 1162, 1175, 1, 1175},
      {"relay link, one byte over", 1163, 1175, 2, 14},
      {"most pieces", 65535, 14, 65535, 14},
      {"one piece too many", 65536, 14, std::nullopt},
      {"most pieces, last one short", 65534 * 2 + 1, 15, 65535, 14},
      {"huge mtu", 5, UINT64_MAX, 1, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const wire::Bytes data = pattern(c.length);
    const auto pieces = FrameSplitter::split({.data = data, .frame_id = 77, .capture_ms = 1234, .key_frame = true},
                                             c.mtu);
    ASSERT_EQ(pieces.has_value(), c.pieces.has_value());
    if (!pieces) continue;
    ASSERT_EQ(pieces->size(), *c.pieces);
    EXPECT_EQ(pieces->back().size(), c.last_piece_size);
    wire::Bytes joined;
    for (std::size_t i = 0; i < pieces->size(); ++i) {
      const wire::Bytes& p = (*pieces)[i];
      ASSERT_LE(p.size(), c.mtu);
      const auto h = decode_piece_header(p);
      ASSERT_TRUE(h);
      ASSERT_EQ(*h, (PieceHeader{.frame_id = 77,
                                 .piece_index = static_cast<std::uint16_t>(i),
                                 .piece_count = static_cast<std::uint16_t>(*c.pieces),
                                 .key_frame = true,
                                 .capture_ms = 1234}));
      ASSERT_EQ(p[8], 1);
      joined.insert(joined.end(), p.begin() + piece_header_size, p.end());
    }
    EXPECT_EQ(joined, data);
  }
}

TEST(FrameSplitter, WritesExactBytes) {
  const auto pieces = FrameSplitter::split({.data = {0xA1, 0xA2, 0xA3}, .frame_id = 5, .capture_ms = 1000}, 15);
  ASSERT_TRUE(pieces);
  const std::vector<wire::Bytes> want{
      {0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 3, 0xE8, 0xA1, 0xA2},
      {0, 0, 0, 5, 0, 1, 0, 2, 0, 0, 0, 3, 0xE8, 0xA3},
  };
  EXPECT_EQ(*pieces, want);
}

}  // namespace
}  // namespace varno::video
