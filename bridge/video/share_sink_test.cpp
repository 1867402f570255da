#include "video/share_sink.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>

namespace varno::video {
namespace {

class ShareSinkTest : public testing::Test {
 protected:
  ShareSinkWiring parts() {
    const auto ex = io.get_executor();
    return {keyframe_wanted,
            refine_slot,
            tile_queue,
            pace_limit,
            picture_control,
            std::make_shared<async::Queue<std::uint32_t>>(),
            std::make_shared<async::Queue<bool>>(),
            std::make_shared<async::Wake>()};
  }
  static host::EncodedFrame frame(std::uint32_t capture_ms, std::optional<wire::Bytes> changed = wire::Bytes{0}) {
    return {wire::Bytes{1, 2, 3}, std::move(changed), capture_ms, false};
  }

  boost::asio::io_context io;
  std::shared_ptr<async::SharedFlag> keyframe_wanted = std::make_shared<async::SharedFlag>();
  std::shared_ptr<media::RefineSlot> refine_slot = std::make_shared<media::RefineSlot>();
  std::shared_ptr<host::RefineTileQueue> tile_queue = std::make_shared<host::RefineTileQueue>();
  std::shared_ptr<media::PaceLimit> pace_limit = std::make_shared<media::PaceLimit>();
  std::shared_ptr<media::PictureControl> picture_control = std::make_shared<media::PictureControl>();
  ShareSinkCell sink;
};

// The capture of a still screen sleeps until the wake: every wish the session writes must signal it, and
// attaching or letting a session go changes every wish at once.
TEST_F(ShareSinkTest, EveryWishOfTheAttachedSessionWakesTheCapture) {
  const async::ThreadWake& wake = sink.wishes_wake();
  const auto woken = [&] {
    const bool signalled = wake.wait_for(std::chrono::milliseconds(0));
    wake.clear();
    return signalled;
  };
  (void)sink.attach_share_session(io.get_executor(), parts());
  EXPECT_TRUE(woken()) << "attached";
  struct Write {
    const char* what;
    std::function<void()> write;
    bool wakes;
  };
  const Write writes[] = {
      {"key frame asked", [&] { keyframe_wanted->raise(); }, true},
      {"refinement asked", [&] { refine_slot->set({}); }, true},
      {"hold set", [&] { pace_limit->set_hold(true); }, true},
      {"hold set again", [&] { pace_limit->set_hold(true); }, false},
      {"hold ended", [&] { pace_limit->set_hold(false); }, true},
      {"display asked", [&] { picture_control->set_requested_display(2); }, true},
      {"paused", [&] { picture_control->set_paused(true); }, true},
      {"bit rate lowered, read at the next encode", [&] { pace_limit->set_limit(500); }, false},
  };
  for (const Write& w : writes) {
    w.write();
    EXPECT_EQ(woken(), w.wakes) << w.what;
  }
  sink.detach_share_session();
  EXPECT_TRUE(woken()) << "let go";
}

TEST_F(ShareSinkTest, WithoutASessionEverythingIsDroppedOrDefault) {
  sink.on_frame(frame(1));
  sink.on_raw_tile({wire::Bytes(16), 0, 0, 2, 2, 1, 64});
  sink.capture_gave_up();
  EXPECT_EQ(sink.requested_display(), std::nullopt);
  EXPECT_FALSE(sink.is_paused());
  EXPECT_EQ(sink.take_refine_request().has_value(), false);
  EXPECT_EQ(sink.bit_rate_scale(), 1.0);
  EXPECT_FALSE(sink.hold());
  EXPECT_FALSE(sink.keyframe_asked());
}

TEST_F(ShareSinkTest, FifthWaitingFrameIsDroppedAndAsksForAKeyFrame) {
  auto frames = sink.attach_share_session(io.get_executor(), parts());
  for (std::uint32_t i = 0; i < 5; ++i) sink.on_frame(frame(i));
  EXPECT_EQ(frames->take_all().size(), 4u);
  EXPECT_TRUE(sink.keyframe_asked());
  EXPECT_FALSE(sink.keyframe_asked());  // taken once
}

TEST_F(ShareSinkTest, FramesDropTheTilesTheyChanged) {
  auto frames = sink.attach_share_session(io.get_executor(), parts());
  sink.on_raw_tile({wire::Bytes(64 * 64 * 4), 0, 0, 64, 64, 1, 128});
  sink.on_raw_tile({wire::Bytes(64 * 64 * 4), 64, 0, 64, 64, 1, 128});
  sink.on_frame(frame(2, wire::Bytes{0x02}));  // block 1 changed
  EXPECT_EQ(tile_queue->size(), 1u);
  sink.on_frame(frame(3, std::nullopt));  // no bitmap: everything may have changed
  EXPECT_EQ(tile_queue->size(), 0u);
}

TEST_F(ShareSinkTest, WishesComeFromTheSession) {
  auto frames = sink.attach_share_session(io.get_executor(), parts());
  picture_control->set_requested_display(3);
  picture_control->set_paused(true);
  pace_limit->set_limit(490);
  pace_limit->set_hold(true);
  EXPECT_EQ(sink.requested_display(), 3u);
  EXPECT_TRUE(sink.is_paused());
  EXPECT_DOUBLE_EQ(sink.bit_rate_scale(), 0.49);
  EXPECT_TRUE(sink.hold());

  share::v1::RefineRequest request;
  request.set_width(100);
  request.set_height(70);
  request.set_blocks(std::string("\x09", 1));  // blocks 0 and 3
  refine_slot->set(request);
  const auto areas = sink.take_refine_request();
  ASSERT_TRUE(areas);
  EXPECT_EQ(areas->width, 100u);
  EXPECT_EQ(areas->areas, (std::vector<host::Area>{{0, 0, 64, 64}, {64, 64, 36, 6}}));
  EXPECT_FALSE(sink.take_refine_request());
  request.set_blocks(std::string("\x09\x00", 2));  // not the grid's size: ignored
  refine_slot->set(request);
  EXPECT_FALSE(sink.take_refine_request());
}

TEST_F(ShareSinkTest, NewSessionClosesTheOldFrameAndNoticeQueues) {
  auto old_parts = parts();
  auto old_frames = sink.attach_share_session(io.get_executor(), old_parts);
  auto current = parts();
  auto frames = sink.attach_share_session(io.get_executor(), current);
  EXPECT_TRUE(old_frames->ended());
  EXPECT_TRUE(old_parts.display_shown->ended());
  EXPECT_TRUE(old_parts.screen_hidden->ended());
  sink.on_frame(frame(1));
  sink.on_screen_hidden(true);
  EXPECT_EQ(frames->take_all().size(), 1u);
  sink.detach_share_session();
  EXPECT_TRUE(frames->ended());
  EXPECT_TRUE(current.display_shown->ended());
  EXPECT_EQ(current.screen_hidden->take_all(), std::vector<bool>{true});  // queued before the end is kept
  EXPECT_TRUE(current.screen_hidden->ended());
}

// The debug log is written at the rate of events, never once per video frame: frames queued or dropped for a
// full queue leave no line.
TEST_F(ShareSinkTest, FramesLeaveNoLineInTheDebugLog) {
  std::string pattern = (std::filesystem::temp_directory_path() / "varno-sink-log-XXXXXX").string();
  const std::filesystem::path folder = ::mkdtemp(pattern.data());
  ::setenv("VARNO_DEBUG_LOG", (folder / "core.log").c_str(), 1);
  auto frames = sink.attach_share_session(io.get_executor(), parts());
  for (std::uint32_t i = 0; i < 12; ++i) sink.on_frame(frame(i));
  ::unsetenv("VARNO_DEBUG_LOG");
  EXPECT_EQ(frames->take_all().size(), 4u);
  EXPECT_FALSE(std::filesystem::exists(folder / "core.log"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace varno::video
