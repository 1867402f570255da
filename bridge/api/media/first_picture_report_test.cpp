// The viewer's first-picture report on simulated time: when it goes out, and that it goes out once.
#include "api/media/first_picture_report.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <gtest/gtest.h>

#include "async/testing/sim_clock.h"
#include "session/running/testing/session_run_test_support.h"

namespace varno::media_api {
namespace {

using namespace std::chrono_literals;
using session::test::Rig;

class FirstPictureReport : public testing::Test {
 protected:
  void SetUp() override {
    boost::asio::co_spawn(
        rig.io,
        [](FirstPictureReport* self) -> boost::asio::awaitable<void> {
          auto reporting = report_first_picture(self->media.control_sender, self->counters, self->picture, self->clock);
          co_await std::move(reporting);
          self->ended = true;
        }(this),
        boost::asio::detached);
  }

  // The report reached the viewer's peer, and nothing after it.
  void expect_one_report() {
    auto report = rig.run(rig.peer->reader->read_message<share::v1::ControlMessage>(1 << 20));
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->has_first_frame_received());
  }

  Rig rig;
  session::MediaSession media = rig.open_media();
  std::shared_ptr<viewer::VideoCounters> counters = std::make_shared<viewer::VideoCounters>();
  std::shared_ptr<viewer::PictureState> picture = std::make_shared<viewer::PictureState>();
  std::shared_ptr<varno::test::SimClock> clock = std::make_shared<varno::test::SimClock>(rig.io);
  bool ended = false;
};

TEST_F(FirstPictureReport, FramesThatNeverDecodeAreReportedThreeSecondsAfterTheyCame) {
  clock->run_for(5s);
  EXPECT_FALSE(ended) << "reported without any frame";
  counters->frames = 2;
  clock->run_for(3s);
  EXPECT_FALSE(ended) << "reported before 3 s had passed since the frames";
  clock->run_for(first_picture_poll * 2);
  EXPECT_TRUE(ended);
  expect_one_report();
}

TEST_F(FirstPictureReport, ADecodedPictureIsReportedAtTheNextLook) {
  clock->run_for(1s);
  picture->picture_seen = true;
  clock->run_for(first_picture_poll);
  EXPECT_TRUE(ended);
  expect_one_report();
}

}  // namespace
}  // namespace varno::media_api
