#include "protocol-share/video/piece_header.h"

#include <gtest/gtest.h>

namespace varno::video {
namespace {

TEST(PieceHeader, EncodesKeyFramePieceBigEndian) {
  const auto bytes = encode_piece_header(
      {.frame_id = 5, .piece_index = 2, .piece_count = 3, .key_frame = true, .capture_ms = 1000});
  const std::array<std::uint8_t, 13> want{0x00, 0x00, 0x00, 0x05, 0x00, 0x02, 0x00, 0x03,
                                          0x01, 0x00, 0x00, 0x03, 0xE8};
  EXPECT_EQ(bytes, want);
}

TEST(PieceHeader, DecodesFieldsAndOnlyBitZeroOfFlags) {
  struct Case {
    const char* name;
    wire::Bytes bytes;
    std::optional<PieceHeader> want;
  };
  const Case cases[] = {
      {"example with payload",
       {0, 0, 0, 5, 0, 2, 0, 3, 1, 0, 0, 3, 0xE8, 0xAA},
       PieceHeader{.frame_id = 5, .piece_index = 2, .piece_count = 3, .key_frame = true, .capture_ms = 1000}},
      {"highest values",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF},
       PieceHeader{.frame_id = 0xFFFFFFFF,
                   .piece_index = 0xFFFE,
                   .piece_count = 0xFFFF,
                   .key_frame = false,
                   .capture_ms = 0xFFFFFFFF}},
      {"other flag bits ignored", {0, 0, 0, 1, 0, 0, 0, 1, 0xFE, 0, 0, 0, 7},
       PieceHeader{.frame_id = 1, .piece_index = 0, .piece_count = 1, .key_frame = false, .capture_ms = 7}},
      {"bit zero among others", {0, 0, 0, 1, 0, 0, 0, 1, 0x81, 0, 0, 0, 7},
       PieceHeader{.frame_id = 1, .piece_index = 0, .piece_count = 1, .key_frame = true, .capture_ms = 7}},
      {"twelve bytes", {0, 0, 0, 5, 0, 2, 0, 3, 1, 0, 0, 3}, std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_piece_header(c.bytes), c.want);
  }
}

TEST(PieceHeader, RoundTrips) {
  const PieceHeader h{.frame_id = 0x01020304, .piece_index = 0x0506, .piece_count = 0x0708, .key_frame = true,
                      .capture_ms = 0x0A0B0C0D};
  const auto bytes = encode_piece_header(h);
  EXPECT_EQ(decode_piece_header(bytes), h);
}

}  // namespace
}  // namespace varno::video
