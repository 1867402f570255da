// The join handle's display operations on the viewer's media record: what reaches the sharer, what the picture
// store shows and what the thumbnails copy, before and after admission.
#include "api/media/viewer_media.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <future>
#include <thread>

#include "api/media/testing/gone_peer_test_support.h"
#include "session/running/testing/session_run_test_support.h"
#include "video/picture_store.h"

namespace varno::media_api {
namespace {

namespace net = boost::asio;
using session::test::Rig;
using namespace std::chrono_literals;

media::Picture plain(std::uint32_t width, std::uint32_t height, std::uint8_t value) {
  return media::Picture{wire::Bytes(std::size_t{width} * height * 4, value), width, height};
}

// Every frame decodes into one 4 by 2 picture filled with the frame's first byte.
class FlatDecoder : public platform::H264Decoder {
 public:
  std::expected<std::vector<platform::DecodedPicture>, platform::H264DecodeError> decode(
      wire::ByteView frame) override {
    return std::vector{platform::DecodedPicture{wire::Bytes(4 * 2 * 4, frame[0]), 4, 2}};
  }
  std::expected<void, platform::H264DecodeError> feed(wire::ByteView) override { return {}; }
};

// Runs a display operation to its end on a runtime of the calling thread.
std::expected<void, DisplayFailure> now(net::awaitable<std::expected<void, DisplayFailure>> operation) {
  net::io_context io;
  auto done = net::co_spawn(io, std::move(operation), net::use_future);
  io.run();
  return done.get();
}

class DisplayOperations : public testing::Test {
 protected:
  void SetUp() override {
    video::set_picture_size_on_screen(0, 0);
    video::clear_pictures();
  }

  void admit(std::uint32_t sharer_minor) {
    ASSERT_TRUE(media->admitted.set({control.control_sender, sharer_minor}));
  }

  // What the sharer received: each PauseVideo as "pause"/"resume", each ShowDisplay as "show N".
  std::vector<std::string> sharer_got() {
    std::vector<share::v1::ControlMessage> end(1);
    end[0].mutable_video_idle()->set_last_frame(1);
    EXPECT_TRUE(rig.run(control.control_sender->send(std::move(end))).has_value());
    std::vector<std::string> got;
    for (;;) {
      auto m = rig.run(rig.peer->reader->read_message<share::v1::ControlMessage>(1 << 20));
      if (!m || m->has_video_idle()) return got;
      if (m->has_pause_video()) got.push_back(m->pause_video().paused() ? "pause" : "resume");
      if (m->has_show_display()) got.push_back("show " + std::to_string(m->show_display().display()));
    }
  }

  std::expected<void, DisplayFailure> on_screen(bool on) { return rig.run(ViewerMedia::set_on_screen(media, on)); }

  Rig rig;
  session::MediaSession control = rig.open_media();
  std::shared_ptr<ViewerMedia> media = std::make_shared<ViewerMedia>();
};

TEST_F(DisplayOperations, OffScreenKeepsAStillPictureAndPausesOnce) {
  admit(6);
  video::show_picture(plain(8, 4, 10));
  EXPECT_TRUE(on_screen(false));
  EXPECT_TRUE(on_screen(false));
  EXPECT_TRUE(media->picture->hidden.load());
  // Another session takes the store; this one's thumbnail stays its own still picture.
  video::show_picture(plain(2, 2, 99));
  EXPECT_EQ(media->picture_copy(0), plain(8, 4, 10));
  EXPECT_TRUE(on_screen(true));
  EXPECT_EQ(video::picture_copy(), plain(8, 4, 10));  // shown again at once, before any frame
  EXPECT_FALSE(media->picture->hidden.load());
  EXPECT_EQ(sharer_got(), (std::vector<std::string>{"pause", "resume"}));
}

TEST_F(DisplayOperations, OffScreenWithoutPictureOnlyClearsWhenBack) {
  admit(6);
  EXPECT_TRUE(on_screen(false));
  video::show_picture(plain(2, 2, 99));
  EXPECT_EQ(media->picture_copy(0), std::nullopt);
  EXPECT_TRUE(on_screen(true));
  EXPECT_EQ(video::picture_copy(), std::nullopt);
}

TEST_F(DisplayOperations, OlderSharerAndNoAdmissionGetNothingAndSucceed) {
  EXPECT_TRUE(on_screen(false));
  EXPECT_TRUE(media->picture->hidden.load());
  auto before = rig.run(ViewerMedia::show_display(media, 2));
  ASSERT_FALSE(before);
  EXPECT_TRUE(std::holds_alternative<NotAdmitted>(before.error()));
  admit(4);
  EXPECT_TRUE(on_screen(true));
  EXPECT_TRUE(rig.run(ViewerMedia::show_display(media, 2)));
  EXPECT_EQ(sharer_got(), std::vector<std::string>{});
}

TEST_F(DisplayOperations, ShowDisplayReachesTheSharerAndAFailedSendIsALostConnection) {
  admit(5);
  EXPECT_TRUE(rig.run(ViewerMedia::show_display(media, 3)));
  EXPECT_EQ(sharer_got(), std::vector<std::string>{"show 3"});
  media = std::make_shared<ViewerMedia>();
  ASSERT_TRUE(media->admitted.set({test::gone_peer_sender(), 6}));
  auto failed = rig.run(ViewerMedia::show_display(media, 4));
  ASSERT_FALSE(failed);
  const auto* error = std::get_if<session::SessionError>(&failed.error());
  ASSERT_NE(error, nullptr);
  // A link that is gone is a lost connection, not a failure of the secure layer.
  EXPECT_EQ(error->kind(), session::SessionError::Kind::Io) << error->debug();
  // The local part of going off screen is done even when the message cannot go.
  EXPECT_FALSE(on_screen(false));
  EXPECT_TRUE(media->picture->hidden.load());
}

// The user switches tabs while this session's decoder shows a picture: the picture lands before the session
// left the screen or not at all, never over the picture of the session shown next.
TEST_F(DisplayOperations, APictureDecodedDuringATabSwitchNeverCoversTheNextSession) {
  auto next = std::make_shared<ViewerMedia>();
  video::show_picture(plain(2, 2, 99));
  ASSERT_TRUE(now(ViewerMedia::set_on_screen(next, false)));

  std::thread switcher;
  std::promise<void> switched;
  auto show = [&](media::Picture picture) {
    if (!switcher.joinable()) {
      switcher = std::thread([&] {
        EXPECT_TRUE(now(ViewerMedia::set_on_screen(media, false)));
        EXPECT_TRUE(now(ViewerMedia::set_on_screen(next, true)));
        switched.set_value();
      });
      // The switch waits for the picture being shown; the wait here is bounded so that it cannot hang the test.
      (void)switched.get_future().wait_for(500ms);
    }
    video::show_picture(std::move(picture));
  };
  auto [sender, jobs] = viewer::DecodeQueue::make();
  ASSERT_EQ(sender.push(viewer::FrameJob{wire::Bytes{10}, 1, true, 1, std::chrono::steady_clock::now()}),
            viewer::PushResult::queued);
  sender = viewer::DecodeSender{};
  viewer::run_decoder(std::make_unique<FlatDecoder>(),
                      viewer::DecoderWiring{std::move(jobs), [](refine::BlockRequest) {},
                                            std::make_shared<async::SharedFlag>(), media->picture, show});
  switcher.join();
  EXPECT_EQ(video::picture_copy(), plain(2, 2, 99)) << "the session that left covered the next one";
  EXPECT_EQ(media->picture_copy(0), plain(4, 2, 10));
}

TEST_F(DisplayOperations, PictureCopyScalesByWidthOnly) {
  struct Case {
    const char* name;
    std::uint32_t width, height, max_side, want_width, want_height;
  };
  for (const auto& c : std::vector<Case>{{"no limit", 1920, 1080, 0, 1920, 1080},
                                         {"smaller", 1920, 1080, 480, 480, 270},
                                         {"larger limit", 1920, 1080, 4000, 1920, 1080},
                                         {"tall picture within its width", 1080, 1920, 1200, 1080, 1920}}) {
    SCOPED_TRACE(c.name);
    video::show_picture(plain(c.width, c.height, 7));
    auto copy = media->picture_copy(c.max_side);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width, c.want_width);
    EXPECT_EQ(copy->height, c.want_height);
    EXPECT_EQ(copy->pixels.size(), std::size_t{c.want_width} * c.want_height * 4);
  }
}

}  // namespace
}  // namespace varno::media_api
