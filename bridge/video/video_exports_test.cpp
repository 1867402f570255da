// The main program's view: pictures of the decoder reach a listener registered through the exports, and
// the copy is exactly the published picture.
#include "video/video_exports.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "async/task_group.h"
#include "video/decoder_thread.h"
#include "video/picture_store.h"

namespace varno::video {
namespace {

using namespace std::chrono_literals;

// Decodes each frame into a 6 × 3 picture whose bytes count up from the frame's first byte.
class FakeDecoder : public platform::H264Decoder {
 public:
  explicit FakeDecoder(std::function<void()> on_end) : on_end_(std::move(on_end)) {}
  ~FakeDecoder() override { on_end_(); }
  std::expected<std::vector<platform::DecodedPicture>, platform::H264DecodeError> decode(
      wire::ByteView frame) override {
    return std::vector{platform::DecodedPicture{picture_bytes(frame[0]), 6, 3}};
  }
  std::expected<void, platform::H264DecodeError> feed(wire::ByteView) override { return {}; }

  static wire::Bytes picture_bytes(std::uint8_t first) {
    wire::Bytes rgba(6 * 3 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(first + i);
    return rgba;
  }

 private:
  std::function<void()> on_end_;
};

// The decoder's task group, run on a thread of its own until the decoder ends.
struct DecoderRun {
  explicit DecoderRun(boost::asio::awaitable<void> decoder) {
    tasks.spawn(std::move(decoder));
    runner = std::jthread([this] { io.run(); });
  }
  boost::asio::io_context io;
  async::TaskGroup tasks{io.get_executor()};
  std::jthread runner;
};

// What the main program's listener saw, guarded as its own buffer would be.
struct MainProgram {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<wire::Bytes> copies;
  bool decoder_ended = false;

  static void listener(void* context) {
    auto* self = static_cast<MainProgram*>(context);
    std::uint32_t width = 0, height = 0;
    if (!varno_video_size(&width, &height)) return;
    wire::Bytes buffer(std::size_t{width} * height * 4);
    if (!varno_video_copy(buffer.data(), buffer.size())) return;
    std::lock_guard guard(self->lock);
    self->copies.push_back(std::move(buffer));
    self->changed.notify_all();
  }
};

TEST(VideoExports, DecodedPicturesReachTheListener) {
  clear_pictures();
  set_picture_size_on_screen(0, 0);
  MainProgram main;
  varno_video_set_listener(&MainProgram::listener, &main);

  auto [sender, receiver] = viewer::DecodeQueue::make();
  auto state = std::make_shared<viewer::PictureState>();
  DecoderRun run(decode_pictures(std::move(receiver), [](refine::BlockRequest) {},
                                 std::make_shared<async::SharedFlag>(),
                                 state,
                                 [&main]() -> std::expected<std::unique_ptr<platform::H264Decoder>,
                                                            platform::H264DecodeError> {
                                   return std::make_unique<FakeDecoder>([&main] {
                                     std::lock_guard guard(main.lock);
                                     main.decoder_ended = true;
                                     main.changed.notify_all();
                                   });
                                 }));

  const auto now = std::chrono::steady_clock::now();
  ASSERT_EQ(sender.push(viewer::FrameJob{wire::Bytes{40}, 0, true, 0, now}), viewer::PushResult::queued);
  {
    std::unique_lock guard(main.lock);
    ASSERT_TRUE(main.changed.wait_for(guard, 5s, [&] { return main.copies.size() == 1; }));
    EXPECT_EQ(main.copies[0], FakeDecoder::picture_bytes(40));
  }
  ASSERT_EQ(sender.push(viewer::FrameJob{wire::Bytes{90}, 1, false, 33, now}), viewer::PushResult::queued);
  sender = viewer::DecodeSender{};  // the decoder ends once the queue is empty
  {
    std::unique_lock guard(main.lock);
    ASSERT_TRUE(main.changed.wait_for(guard, 5s, [&] { return main.decoder_ended; }));
    ASSERT_EQ(main.copies.size(), 2u);
    EXPECT_EQ(main.copies[1], FakeDecoder::picture_bytes(90));
  }
  varno_video_set_listener(nullptr, nullptr);

  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(varno_video_size(&width, &height));
  EXPECT_EQ(std::pair(width, height), std::pair(6u, 3u));
  wire::Bytes last(6 * 3 * 4);
  EXPECT_FALSE(varno_video_copy(last.data(), last.size() - 1));
  ASSERT_TRUE(varno_video_copy(last.data(), last.size()));
  EXPECT_EQ(last, FakeDecoder::picture_bytes(90));
  EXPECT_TRUE(state->picture_seen);
}

// A decoder that cannot be opened, the video library missing among the reasons, closes the queue and says why
// in the debug log.
TEST(VideoExports, DecoderThatCannotOpenClosesTheQueueAndSaysWhy) {
  std::string pattern = (std::filesystem::temp_directory_path() / "varno-decoder-log-XXXXXX").string();
  const std::filesystem::path folder = ::mkdtemp(pattern.data());
  ::setenv("VARNO_DEBUG_LOG", (folder / "core.log").c_str(), 1);
  auto [sender, receiver] = viewer::DecodeQueue::make();
  DecoderRun run(decode_pictures(std::move(receiver), [](refine::BlockRequest) {},
                                 std::make_shared<async::SharedFlag>(),
                                 std::make_shared<viewer::PictureState>(),
                                 []() -> std::expected<std::unique_ptr<platform::H264Decoder>,
                                                       platform::H264DecodeError> {
                                   return std::unexpected(platform::H264DecodeError::NoLibrary);
                                 }));
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (sender.push(viewer::BlocksJob{}) != viewer::PushResult::closed && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(sender.push(viewer::BlocksJob{}), viewer::PushResult::closed);
  ::unsetenv("VARNO_DEBUG_LOG");
  std::stringstream log;
  log << std::ifstream(folder / "core.log").rdbuf();
  EXPECT_NE(log.str().find(" decoder not opened: the video library cannot be loaded\n"), std::string::npos)
      << log.str();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace varno::video
