#include "session/running/viewer_video_select.h"

#include <gtest/gtest.h>

#include <chrono>

#include "async/testing/sim_clock.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/channel_test_support.h"

namespace varno::session::inline running {
namespace {

using namespace std::chrono_literals;
using varno::test::ChannelPeers;

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

struct SelectPeers {
  SelectPeers() : idle(std::make_shared<VideoIdleQueue>()) {}

  VideoSelected select() { return p.run(viewer_video_select(p.viewer(), idle, timer)); }

  ChannelPeers p;
  std::shared_ptr<VideoIdleQueue> idle;
  // Far enough ahead not to tick during a test, unless a test moves it.
  PeriodicTimer timer{std::make_shared<async::SteadyClock>(), 10ms, std::chrono::steady_clock::now() + 1h};
};

TEST(ViewerVideoSelect, PassesOverDatagramsThatDoNotOpenOrNameNoChannel) {
  SelectPeers s;
  auto channel_0 = s.p.sharer_session->seal_message_record(0, text("zero"));
  auto channel_12 = s.p.sharer_session->seal_message_record(12, text("twelve"));
  ASSERT_TRUE(channel_0 && channel_12);
  for (const Bytes& datagram : {Bytes{1, 2, 3}, *channel_0, *channel_12}) {
    ASSERT_TRUE(s.p.run(s.p.sharer_link->send_datagram(datagram)).has_value());
  }
  ASSERT_TRUE(s.p.run(s.p.sharer().send_datagram(video_piece_channel, text("piece"))).has_value());
  auto selected = s.select();
  ASSERT_EQ(selected.index(), 0u);
  EXPECT_EQ(std::get<0>(selected).channel, video_piece_channel);
  EXPECT_EQ(std::get<0>(selected).payload, text("piece"));
}

TEST(ViewerVideoSelect, GivesIdleValuesTicksAndTheLinksFailure) {
  SelectPeers s;
  ASSERT_TRUE(s.idle->try_push(41));
  auto idle = s.select();
  ASSERT_EQ(idle.index(), 2u);
  EXPECT_EQ(std::get<2>(idle), 41u);

  const auto due = std::chrono::steady_clock::now();
  s.timer.next = due;
  auto tick = s.select();
  ASSERT_EQ(tick.index(), 3u);
  EXPECT_EQ(std::get<3>(tick).at, due);
  EXPECT_GT(s.timer.next, due);

  // Far ahead again, so that a slow machine sees no second tick before the failure.
  s.timer.next = std::chrono::steady_clock::now() + 1h;
  s.p.viewer_link->close();
  EXPECT_EQ(s.select().index(), 1u);
}

TEST(ViewerVideoSelect, WorksOnWithTheIdleQueueClosed) {
  SelectPeers s;
  s.idle->close();
  ASSERT_TRUE(s.p.run(s.p.sharer().send_datagram(changed_blocks_channel, text("bits"))).has_value());
  auto datagram = s.select();
  ASSERT_EQ(datagram.index(), 0u);
  EXPECT_EQ(std::get<0>(datagram).channel, changed_blocks_channel);

  s.timer.next = std::chrono::steady_clock::now() + 20ms;
  EXPECT_EQ(s.select().index(), 3u);
}

}  // namespace
}  // namespace varno::session::running
