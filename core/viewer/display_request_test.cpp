#include "viewer/display_request.h"

#include <gtest/gtest.h>

#include "protocol-share/control/codec.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/channel_test_support.h"

namespace varno::viewer {
namespace {

share::v1::ControlMessage show_display(std::uint32_t id) {
  share::v1::ControlMessage m;
  m.mutable_show_display()->set_display(id);
  return m;
}

share::v1::ControlMessage pause_video(bool paused) {
  share::v1::ControlMessage m;
  m.mutable_pause_video()->set_paused(paused);
  return m;
}

// Requests to sharers of each protocol minor, in order: what the sharer reads is exactly the requests that
// minor 5 and later take, in the order they were made; every request succeeds.
TEST(DisplayRequest, OnlySharersOfMinorFiveOrLaterGetThem) {
  test::ChannelPeers p;
  auto opened = p.run(secure::SecureChannel::open(p.viewer(), secure::control_channel));
  auto accepted = p.run(secure::SecureChannel::accept(p.sharer()));
  ASSERT_TRUE(opened && accepted);
  secure::MessageReader sharer = std::move(*accepted).into_reader();
  auto control = std::make_shared<secure::SharedControlSender>(std::move(*opened).into_writer());

  struct Case {
    std::uint32_t minor;
    share::v1::ControlMessage request;
    bool sent;
  };
  const Case cases[] = {
      {0, show_display(1), false}, {4, show_display(2), false}, {4, pause_video(true), false},
      {5, show_display(3), true},  {6, pause_video(true), true}, {4, pause_video(false), false},
      {6, show_display(4), true},
  };
  std::vector<share::v1::ControlMessage> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "minor " << c.minor << ": " << c.request.ShortDebugString());
    EXPECT_TRUE(p.run(send_display_request(c.request, control, c.minor)));
    if (c.sent) expected.push_back(c.request);
  }
  for (const auto& wanted : expected) {
    auto got = p.run(sharer.read_message<share::v1::ControlMessage>(secure::control_message_limit));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->ShortDebugString(), wanted.ShortDebugString());
  }
}

}  // namespace
}  // namespace varno::viewer
