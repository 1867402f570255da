#include "viewer/decoder_loop.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

namespace varno::viewer {
namespace {

constexpr std::uint32_t width = 128, height = 64;  // two blocks side by side

// Each frame decodes into one picture filled with the frame's first byte; a first byte of 0xFF fails.
class FakeDecoder : public platform::H264Decoder {
 public:
  FakeDecoder(std::vector<std::string>& calls, std::function<void()> after_decode)
      : calls_(calls), after_decode_(std::move(after_decode)) {}

  std::expected<std::vector<platform::DecodedPicture>, platform::H264DecodeError> decode(
      wire::ByteView frame) override {
    calls_.push_back("decode " + std::to_string(frame[0]));
    after_decode_();
    if (frame[0] == 0xFF) return std::unexpected(platform::H264DecodeError::InvalidData);
    return std::vector{platform::DecodedPicture{wire::Bytes(std::size_t{width} * height * 4, frame[0]), width, height}};
  }
  std::expected<void, platform::H264DecodeError> feed(wire::ByteView frame) override {
    calls_.push_back("feed " + std::to_string(frame[0]));
    if (frame[0] == 0xFF) return std::unexpected(platform::H264DecodeError::InvalidData);
    return {};
  }

 private:
  std::vector<std::string>& calls_;
  std::function<void()> after_decode_;
};

FrameJob frame(std::uint32_t id, std::uint8_t fill, bool key, std::uint32_t capture_ms) {
  return {wire::Bytes{fill, 0, 0}, id, key, capture_ms, std::chrono::steady_clock::now()};
}

refine::DecodedTile whole_tile(std::uint8_t fill, std::uint32_t capture_ms) {
  return {wire::Bytes(std::size_t{width} * height * 4, fill), 0, 0, width, height, capture_ms};
}

std::uint8_t block_value(const media::Picture& picture, std::uint32_t block) { return picture.pixels[block * 64 * 4]; }

// Runs the decoder over batches of jobs: the first batch waits before the thread body starts, each further one
// is queued while the previous batch decodes its frame to a picture, so that it forms a batch of its own.
struct DecoderRun {
  explicit DecoderRun(std::vector<std::vector<DecodeJob>> batches, bool hidden = false) : pending(std::move(batches)) {
    auto [first, receiver] = DecodeQueue::make();
    sender = std::move(first);
    next_batch();
    state->hidden = hidden;
    DecoderWiring parts{std::move(receiver), [](refine::BlockRequest) {}, keyframe_wanted, state,
                       [this](media::Picture p) { shown.push_back(std::move(p)); }};
    run_decoder(std::make_unique<FakeDecoder>(calls, [this] { next_batch(); }), std::move(parts));
  }
  void next_batch() {
    if (at < pending.size())
      for (auto& job : pending[at++]) EXPECT_EQ(sender.push(std::move(job)), PushResult::queued);
    if (at == pending.size()) sender = DecodeSender{};
  }
  std::vector<std::vector<DecodeJob>> pending;
  std::size_t at = 0;
  DecodeSender sender;
  std::vector<std::string> calls;
  std::vector<media::Picture> shown;
  std::shared_ptr<async::SharedFlag> keyframe_wanted = std::make_shared<async::SharedFlag>();
  std::shared_ptr<PictureState> state = std::make_shared<PictureState>();
};

TEST(DecoderLoop, OfFramesWaitingTogetherOnlyTheNewestIsShown) {
  DecoderRun run({{frame(1, 10, true, 1), frame(2, 20, false, 2)}});
  EXPECT_EQ(run.calls, (std::vector<std::string>{"feed 10", "decode 20"}));
  ASSERT_EQ(run.shown.size(), 1u);
  EXPECT_EQ(run.shown[0], (media::Picture{wire::Bytes(std::size_t{width} * height * 4, 20), width, height}));
  EXPECT_TRUE(run.state->picture_seen);
  EXPECT_EQ(run.state->last_width, width);
}

// The debug log is written at the rate of events, never once per decoded, skipped or shown frame.
TEST(DecoderLoop, FramesLeaveNoLineInTheDebugLog) {
  std::string pattern = (std::filesystem::temp_directory_path() / "varno-decoder-log-XXXXXX").string();
  const std::filesystem::path folder = ::mkdtemp(pattern.data());
  ::setenv("VARNO_DEBUG_LOG", (folder / "core.log").c_str(), 1);
  DecoderRun run({{frame(1, 10, true, 1), frame(2, 20, false, 2)}, {frame(3, 30, false, 3)}});
  ::unsetenv("VARNO_DEBUG_LOG");
  EXPECT_EQ(run.shown.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(folder / "core.log"));
  std::filesystem::remove_all(folder);
}

TEST(DecoderLoop, FailureIsCountedAndAsksForAKeyFrame) {
  DecoderRun run({{frame(1, 0xFF, true, 1), frame(2, 0xFF, false, 2)}});
  EXPECT_TRUE(run.shown.empty());
  EXPECT_EQ(run.state->decode_failures, 2u);
  EXPECT_TRUE(run.keyframe_wanted->take());
  EXPECT_FALSE(run.state->picture_seen);
}

TEST(DecoderLoop, HiddenPictureIsDecodedButNotShown) {
  DecoderRun run({{frame(1, 10, true, 1), frame(2, 20, false, 2)}}, true);
  EXPECT_TRUE(run.shown.empty());
  EXPECT_TRUE(run.state->picture_seen);
}

TEST(DecoderLoop, TileAfterTheLastFrameIsShownRefined) {
  DecoderRun run({{frame(1, 10, true, 5), whole_tile(99, 5)}});
  ASSERT_EQ(run.shown.size(), 2u);
  EXPECT_EQ(block_value(run.shown[1], 0), 99);
  EXPECT_EQ(block_value(run.shown[1], 1), 99);
}

TEST(DecoderLoop, TileBeforeALaterFrameIsKeptButNotShownOnItsOwn) {
  // The tile refines both blocks of frame 1; frame 2 changes block 1 only, as its bitmap says, unless frame 2 is
  // a key frame: then the bitmap is not used and every block changed.
  struct Case {
    const char* name;
    bool key;
    std::uint8_t block0;
  };
  for (const auto& c : {Case{"delta frame keeps block 0 exact", false, 99}, Case{"key frame changes all", true, 20}}) {
    SCOPED_TRACE(c.name);
    DecoderRun run(
        {{frame(1, 10, true, 5)}, {whole_tile(99, 5), BlocksJob{wire::Bytes{0x02}, 2}, frame(2, 20, c.key, 6)}});
    ASSERT_EQ(run.shown.size(), 2u);
    EXPECT_EQ(block_value(run.shown[1], 0), c.block0);
    EXPECT_EQ(block_value(run.shown[1], 1), 20);
  }
}

TEST(DecoderLoop, BitmapOfAnotherFrameIsNotUsed) {
  DecoderRun run(
      {{frame(1, 10, true, 5)}, {whole_tile(99, 5), BlocksJob{wire::Bytes{0x02}, 7}, frame(2, 20, false, 6)}});
  ASSERT_EQ(run.shown.size(), 2u);
  EXPECT_EQ(block_value(run.shown[1], 0), 20);
}

}  // namespace
}  // namespace varno::viewer
