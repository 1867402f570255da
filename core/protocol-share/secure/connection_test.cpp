#include "protocol-share/secure/connection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/channel_test_support.h"
#include "protocol-share/secure/testing/secure_flow_scenario.h"

namespace varno::secure {
namespace {

namespace net = boost::asio;
using test::ChannelPeers;

wire::Bytes text_bytes(std::string_view text) { return wire::Bytes(text.begin(), text.end()); }

TEST(DatagramPayloadLimit, IsTheLinksLargestDatagramLess25) {
  struct Case {
    std::size_t max_datagram;
    std::size_t limit;
  };
  for (const Case c : {Case{1200, 1175}, Case{26, 1}, Case{25, 0}, Case{20, 0}, Case{0, 0}}) {
    SCOPED_TRACE(c.max_datagram);
    ChannelPeers p(c.max_datagram);
    EXPECT_EQ(datagram_payload_limit(*p.viewer_link), c.limit);
  }
}

TEST(SecureConnection, DatagramsAreSealedBothWays) {
  ChannelPeers p;
  const wire::Bytes largest(datagram_payload_limit(*p.viewer_link), 0x5A);
  ASSERT_TRUE(p.run(p.sharer().send_datagram(video_piece_channel, largest)).has_value());
  ASSERT_TRUE(p.run(p.viewer().send_datagram(control_channel, text_bytes("report"))).has_value());

  auto video = p.run(p.viewer().receive_datagram());
  ASSERT_TRUE(video.has_value()) << video.error();
  EXPECT_EQ(video->channel, video_piece_channel);
  EXPECT_EQ(video->payload, largest);
  auto report = p.run(p.sharer().receive_datagram());
  ASSERT_TRUE(report.has_value()) << report.error();
  EXPECT_EQ(report->channel, control_channel);
  EXPECT_EQ(wire::as_text(report->payload), "report");
}

TEST(SecureConnection, ADatagramLargerThanTheLinkTakesIsAnIoError) {
  ChannelPeers p;
  auto sent =
      p.run(p.sharer().send_datagram(video_piece_channel, wire::Bytes(datagram_payload_limit(*p.sharer_link) + 1)));
  ASSERT_FALSE(sent.has_value());
  ASSERT_EQ(sent.error().kind(), SecureError::Kind::Io);
  EXPECT_EQ(sent.error().io_error()->kind, wire::IoErrorKind::InvalidInput);
}

TEST(SecureConnection, ReceivingDropsReplayedForgedAndUnknownChannelDatagrams) {
  ChannelPeers p;
  ASSERT_TRUE(p.run(p.sharer().send_datagram(video_piece_channel, text_bytes("piece 1"))).has_value());
  // Taken off the link on its way, so that the test can play the network and send it again.
  auto original = p.run(p.viewer_link->receive_datagram());
  ASSERT_TRUE(original.has_value());

  wire::Bytes forged = *original;
  forged.back() ^= 0x01;
  auto channel_0 = p.sharer_session->seal_message_record(0, text_bytes("zero"));
  auto channel_12 = p.sharer_session->seal_message_record(12, text_bytes("twelve"));
  ASSERT_TRUE(channel_0 && channel_12);
  for (const wire::Bytes& datagram : {*original, *original, forged, wire::Bytes{1, 2, 3}, *channel_0, *channel_12}) {
    ASSERT_TRUE(p.run(p.sharer_link->send_datagram(datagram)).has_value());
  }
  ASSERT_TRUE(p.run(p.sharer().send_datagram(video_piece_channel, text_bytes("piece 2"))).has_value());

  auto first = p.run(p.viewer().receive_datagram());
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(wire::as_text(first->payload), "piece 1");
  auto second = p.run(p.viewer().receive_datagram());
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(wire::as_text(second->payload), "piece 2");
}

TEST(SecureConnection, ReceivingEndsOnlyWithTheLink) {
  ChannelPeers p;
  p.viewer_link->close();
  auto received = p.run(p.viewer().receive_datagram());
  ASSERT_FALSE(received.has_value());
  EXPECT_EQ(received.error().kind(), SecureError::Kind::Io);
}

TEST(SecureConnection, TwoPartiesPairSignalAndTalkOverTheMediaLink) {
  net::io_context io;
  auto [viewer_link, sharer_link] = test::MemoryLink::make_pair(io.get_executor());
  std::optional<test::FlowOutcome> outcome;
  net::co_spawn(io, test::run_secure_flow({viewer_link, sharer_link}), [&](std::exception_ptr e, test::FlowOutcome o) {
    if (e) std::rethrow_exception(e);
    outcome = o;
  });
  io.run_for(std::chrono::seconds(10));
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(outcome->viewer_done);
  EXPECT_TRUE(outcome->sharer_done);
}

}  // namespace
}  // namespace varno::secure
