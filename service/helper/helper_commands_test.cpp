// The helper's command reader against the core's own command writer, the checks of every field, and the
// helper's messages read back by the core's reader.
#include "helper/helper_commands.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cmath>
#include <cstring>

namespace varno::service {
namespace {

namespace c = host::helper_command;
namespace e = platform::input_event;

class MemoryReader : public ExactReader {
 public:
  explicit MemoryReader(wire::Bytes bytes) : bytes_(std::move(bytes)) {}
  std::expected<void, host::PipeError> read_exact(std::span<std::uint8_t> into) override {
    if (bytes_.size() - at_ < into.size()) {
      at_ = bytes_.size();
      return std::unexpected(host::PipeError{host::PipeError::Kind::End, "end"});
    }
    std::memcpy(into.data(), bytes_.data() + at_, into.size());
    at_ += into.size();
    return {};
  }
  std::size_t left() const { return bytes_.size() - at_; }

 private:
  wire::Bytes bytes_;
  std::size_t at_ = 0;
};

wire::Bytes le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}
wire::Bytes f32(float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  return le32(bits);
}
wire::Bytes cat(std::initializer_list<wire::Bytes> parts) {
  wire::Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(HelperCommands, EveryCommandTheCoreWritesReadsBackAsItWasSent) {
  const std::vector<host::HelperCommand> commands = {
      c::Input{e::Move{0.5f, 1.0f}},
      c::Input{e::Button{2, true, 0.0f, 0.25f}},
      c::Input{e::Wheel{-12000, 12000}},
      c::Input{e::Key{true, 0x700E0}},
      c::Input{e::Key{false, 0x0C00E9}},  // another usage page: read here, ignored by the injector
      c::Input{e::Text{0x00A0}},
      c::Input{e::Text{0xD800}},  // a high surrogate alone passes
      c::Input{e::NextLanguage{}},
      c::Input{e::SecureAttention{}},
      c::WantKeyFrame{},
      c::Refine{host::RefineRequest{8192, 8192, {{0, 0, 64, 64}, {8128, 8128, 64, 64}}}},
      c::Refine{host::RefineRequest{10, 10, {}}},
      c::BitRate{1, true},
      c::BitRate{1000, false},
      c::DisplayAndPause{std::nullopt, true},
      c::DisplayAndPause{7, false},
  };
  wire::Bytes stream;
  for (const auto& command : commands) {
    const wire::Bytes b = host::encode_helper_command(command);
    stream.insert(stream.end(), b.begin(), b.end());
  }
  MemoryReader reader(stream);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(i);
    auto read = parse_helper_command(reader);
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(host::encode_helper_command(*read), host::encode_helper_command(commands[i]));
  }
  auto end = parse_helper_command(reader);
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error().kind, host::PipeError::Kind::End);
}

TEST(HelperCommands, TheFirstFailedCheckEndsTheReadingBeforeLaterFields) {
  struct Case {
    const char* name;
    wire::Bytes bytes;
    const char* text;
    std::size_t left;  // bytes the reader must not have touched
  };
  const auto cases = std::to_array<Case>({
      {"opcode 0", {0}, "unknown command", 0},
      {"opcode 12", {12, 1, 2}, "unknown command", 2},
      {"y just above 1", cat({{1}, f32(0.5f), f32(1.0000001f)}), "position outside the screen", 0},
      {"x not a number checked before y", cat({{1}, f32(std::nanf("")), f32(0.5f)}), "position outside the screen", 4},
      {"negative x", cat({{1}, f32(-0.0001f), f32(0.5f)}), "position outside the screen", 4},
      {"button 0 before the down byte", {2, 0, 1}, "unknown mouse button", 1},
      {"button 4", {2, 4, 1}, "unknown mouse button", 1},
      {"down byte 2", cat({{2, 1, 2}, f32(0), f32(0)}), "not a true or false value", 8},
      {"wheel 12001", cat({{3}, le32(12001), le32(0)}), "wheel amount out of range", 4},
      {"wheel at the most negative", cat({{3}, le32(0), le32(0x80000000u)}), "wheel amount out of range", 0},
      {"key down byte 2", cat({{4}, le32(0x70004), {2}}), "not a true or false value", 0},
      {"line feed", {8, 0x0A, 0}, "control character in typed text", 0},
      {"delete", {8, 0x7F, 0}, "control character in typed text", 0},
      {"0x9F", {8, 0x9F, 0}, "control character in typed text", 0},
      {"16385 areas", cat({{9}, le32(10), le32(10), le32(16385)}), "refine request too large", 0},
      {"width 8193", cat({{9}, le32(8193), le32(10), le32(0)}), "refine request too large", 0},
      {"area past the edge", cat({{9}, le32(10), le32(10), le32(2), le32(8000), le32(0), le32(193), le32(1), le32(0), le32(0), le32(1), le32(1)}),
       "area outside the picture", 16},
      {"area that wraps", cat({{9}, le32(10), le32(10), le32(1), le32(0xFFFFFFFFu), le32(0), le32(2), le32(1)}),
       "area outside the picture", 0},
      {"scale 0", {10, 0, 0, 0}, "bit rate scale out of range", 0},
      {"scale 1001", {10, 1, 0xE9, 0x03}, "bit rate scale out of range", 0},
      {"hold 2 before the scale", {10, 2, 1, 0}, "not a true or false value", 2},
      {"paused 2", cat({{11}, le32(1), {2}}), "not a true or false value", 0},
  });
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    MemoryReader reader(t.bytes);
    auto read = parse_helper_command(reader);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, host::PipeError::Kind::InvalidData);
    EXPECT_EQ(read.error().text, t.text);
    EXPECT_EQ(reader.left(), t.left);
  }
}

TEST(HelperCommands, MessagesReadBackThroughTheCoresReader) {
  const host::EncodedFrame first{.bytes = {0, 0, 0, 1, 0x65, 9}, .changed = std::nullopt, .capture_ms = 7, .key = true};
  const host::EncodedFrame later{
      .bytes = {0, 0, 1, 0x41}, .changed = wire::Bytes{0xFF, 0x03}, .capture_ms = 40, .key = false};
  const host::RawTile tile{.pixels = wire::Bytes(2 * 3 * 4, 0x5A),
                           .x = 8,
                           .y = 9,
                           .width = 2,
                           .height = 3,
                           .capture_ms = 40,
                           .request_width = 64};
  wire::Bytes stream;
  for (const wire::Bytes& m :
       {encode_display_notice(2), encode_encoded_frame(first), encode_encoded_frame(later), encode_raw_tile(tile)})
    stream.insert(stream.end(), m.begin(), m.end());
  EXPECT_EQ(encode_display_notice(2).size(), 5u);
  EXPECT_EQ(encode_encoded_frame(later).size(), 13u + 4 + 2);
  EXPECT_EQ(encode_raw_tile(tile).size(), 29u + 24);

  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  platform::PipeStream writer(fds[0]);
  ASSERT_TRUE(writer.write_all(stream));
  writer = platform::PipeStream();
  host::BufferedPipeReader reader(std::make_shared<platform::PipeStream>(fds[1]));
  auto notice = host::read_helper_message(reader);
  ASSERT_TRUE(notice && std::holds_alternative<host::DisplayShown>(*notice));
  EXPECT_EQ(std::get<host::DisplayShown>(*notice).id, 2u);
  for (const auto& sent : {first, later}) {
    auto frame = host::read_helper_message(reader);
    ASSERT_TRUE(frame && std::holds_alternative<host::EncodedFrame>(*frame));
    const auto& got = std::get<host::EncodedFrame>(*frame);
    EXPECT_EQ(got.bytes, sent.bytes);
    EXPECT_EQ(got.changed, sent.changed);
    EXPECT_EQ(got.capture_ms, sent.capture_ms);
    EXPECT_EQ(got.key, sent.key);
  }
  auto read_tile = host::read_helper_message(reader);
  ASSERT_TRUE(read_tile && std::holds_alternative<host::RawTile>(*read_tile));
  const auto& got = std::get<host::RawTile>(*read_tile);
  EXPECT_EQ(got.pixels, tile.pixels);
  EXPECT_EQ((std::array{got.x, got.y, got.width, got.height, got.capture_ms, got.request_width}),
            (std::array{8u, 9u, 2u, 3u, 40u, 64u}));
}

}  // namespace
}  // namespace varno::service
