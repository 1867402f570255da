#include "host/helper_pipes.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cmath>

#include "host/testing/pipe_test_server.h"

using namespace std::chrono_literals;

namespace varno::host {
namespace {

using test_support::Listener;
using test_support::read_n;
using test_support::TempFolder;

std::pair<std::shared_ptr<platform::PipeStream>, platform::PipeStream> stream_pair() {
  int fds[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  return {std::make_shared<platform::PipeStream>(fds[0]), platform::PipeStream(fds[1])};
}

void le32(wire::Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A frame record; with whole false it stops after the first field over its limit, as a reader must.
wire::Bytes frame_record(std::uint8_t kind, std::uint32_t length, std::uint32_t n, bool whole = true) {
  wire::Bytes b = {kind};
  le32(b, 1234);
  le32(b, length);
  if (!whole && length > max_helper_frame) return b;
  b.resize(b.size() + length, 0x65);
  le32(b, n);
  if (whole) b.resize(b.size() + n, 0xFF);
  return b;
}

wire::Bytes tile_record(std::uint32_t request_width, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                        std::uint32_t length, std::size_t really = ~0u) {
  wire::Bytes b = {2};
  for (std::uint32_t v : {7u, request_width, x, y, w, h, length}) le32(b, v);
  b.resize(b.size() + std::min<std::size_t>(length, really), 0xAB);
  return b;
}

std::expected<HelperMessage, PipeError> read_one(const wire::Bytes& record) {
  auto [ours, theirs] = stream_pair();
  std::thread writer([&, p = std::move(theirs)]() mutable { (void)p.write_all(record); });
  BufferedPipeReader reader(ours);
  auto m = read_helper_message(reader);
  writer.join();
  return m;
}

TEST(ReadHelperMessage, MalformedRecordsEndWithTheirTexts) {
  struct Case {
    const char* name;
    wire::Bytes record;
    const char* text;
  };
  const Case cases[] = {
      {"frame too large", frame_record(0, 67'108'865, 0, false), "frame too large"},
      {"bitmap too large", frame_record(1, 4, 2049, false), "changed blocks too large"},
      {"area past the edge", tile_record(8192, 8000, 0, 200, 1, 800, 0), "area outside the picture"},
      {"area wrapping around", tile_record(8192, 0xFFFFFFFF, 0, 2, 1, 8, 0), "area outside the picture"},
      {"length not w × h × 4", tile_record(100, 0, 0, 2, 2, 15, 0), "tile of the wrong size"},
      {"picture too wide", tile_record(8193, 0, 0, 2, 2, 16, 0), "tile of the wrong size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = read_one(c.record);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().kind, PipeError::Kind::InvalidData);
    EXPECT_EQ(m.error().text, c.text);
  }
}

TEST(ReadHelperMessage, ReadsFramesTilesAndDisplays) {
  auto frame = read_one(frame_record(1, 5, 0));
  ASSERT_TRUE(frame);
  const auto& f = std::get<EncodedFrame>(*frame);
  EXPECT_TRUE(f.key);
  EXPECT_EQ(f.capture_ms, 1234u);
  EXPECT_EQ(f.bytes, wire::Bytes(5, 0x65));
  EXPECT_FALSE(f.changed) << "n = 0: no bitmap";
  auto odd_kind = read_one(frame_record(5, 100'000, 2));
  ASSERT_TRUE(odd_kind);
  EXPECT_TRUE(std::get<EncodedFrame>(*odd_kind).key);
  EXPECT_EQ(std::get<EncodedFrame>(*odd_kind).bytes.size(), 100'000u);
  EXPECT_EQ(std::get<EncodedFrame>(*odd_kind).changed, (wire::Bytes{0xFF, 0xFF}));
  auto tile = read_one(tile_record(640, 8, 16, 2, 3, 24));
  ASSERT_TRUE(tile);
  EXPECT_EQ(std::get<RawTile>(*tile).pixels.size(), 24u);
  EXPECT_EQ(std::get<RawTile>(*tile).request_width, 640u);
  wire::Bytes display = {3};
  le32(display, 2);
  auto shown = read_one(display);
  ASSERT_TRUE(shown);
  EXPECT_EQ(std::get<DisplayShown>(*shown).id, 2u);
  auto cut = read_one(wire::Bytes{0, 1, 2});
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().kind, PipeError::Kind::End);
}

TEST(HelperCommandEncoding, BytesOfEachCommand) {
  using namespace platform::input_event;
  struct Case {
    const char* name;
    HelperCommand command;
    wire::Bytes bytes;
  };
  const Case cases[] = {
      {"move", helper_command::Input{Move{0.5f, 1.0f}}, {1, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F}},
      {"right button down", helper_command::Input{Button{1, true, 0, 0}}, {2, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"wheel", helper_command::Input{Wheel{-1, 120}}, {3, 0xFF, 0xFF, 0xFF, 0xFF, 120, 0, 0, 0}},
      {"key", helper_command::Input{Key{true, 0x70004}}, {4, 4, 0, 7, 0, 1}},
      {"text", helper_command::Input{Text{0x20AC}}, {8, 0xAC, 0x20}},
      {"next language", helper_command::Input{NextLanguage{}}, {5}},
      {"secure attention", helper_command::Input{SecureAttention{}}, {7}},
      {"key frame", helper_command::WantKeyFrame{}, {6}},
      {"refine", helper_command::Refine{{640, 480, {{1, 2, 3, 4}}}},
       {9, 0x80, 2, 0, 0, 0xE0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}},
      {"bit rate", helper_command::BitRate{500, true}, {10, 1, 0xF4, 1}},
      {"no display", helper_command::DisplayAndPause{std::nullopt, true}, {11, 0, 0, 0, 0, 1}},
      {"display 2", helper_command::DisplayAndPause{2, false}, {11, 2, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encode_helper_command(c.command), c.bytes);
  }
}

TEST(PermilleFromScale, RoundsWithinOneToAThousand) {
  EXPECT_EQ(permille_from_scale(0.0004), 1);
  EXPECT_EQ(permille_from_scale(2.0), 1000);
  EXPECT_EQ(permille_from_scale(0.5), 500);
  EXPECT_EQ(permille_from_scale(0.0125), 13);
  EXPECT_EQ(permille_from_scale(std::nan("")), 1);
}

TEST(HelperToken, ThirtyTwoLowerCaseHexDigits) {
  auto a = make_helper_token(), b = make_helper_token();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 32u);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*a, *b);
}

}  // namespace
}  // namespace varno::host
