#include "session/channels/session_channels.h"

#include <boost/asio/detached.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/channel_test_support.h"

namespace varno::session::inline channels {
namespace {

namespace net = boost::asio;
using test::announcement;
using test::ChannelPeers;

const secure::SecureError aborted =
    secure::SecureError::io(wire::IoError{wire::IoErrorKind::ConnectionAborted, "connection aborted"});
const secure::SecureError never_accepted = secure::SecureError::protocol("channel is never accepted");

// True when the peer closed the stream: reading gives its end without a byte.
bool closed_by_peer(ChannelPeers& p, transport::LinkStream& stream) {
  std::uint8_t byte;
  auto n = p.run(stream.read({&byte, 1}));
  return n.has_value() && *n == 0;
}

// The viewer opens a channel and writes one record with `text`; the sharer's accepted channel must read it.
std::pair<secure::RecordWriter, std::string> open_with_text(ChannelPeers& p, std::uint8_t channel, std::string text) {
  auto opened = p.run(secure::SecureChannel::open(p.viewer(), channel));
  EXPECT_TRUE(opened.has_value());
  auto [reader, writer] = std::move(*opened).split();
  EXPECT_TRUE(p.run(writer.write(wire::Bytes(text.begin(), text.end()))).has_value());
  return {std::move(writer), std::move(text)};
}

std::string first_text(ChannelPeers& p, secure::SecureChannel channel) {
  auto [reader, writer] = std::move(channel).split();
  auto payload = p.run(reader.read());
  EXPECT_TRUE(payload.has_value());
  return payload ? std::string(payload->begin(), payload->end()) : std::string();
}

TEST(SessionChannels, StreamsOfBytesNobodyTakesAreClosedAndTheLoopGoesOn) {
  ChannelPeers p;
  auto channels = SessionChannels::start(p.io.get_executor(), p.sharer(), PeerInput::accepted);
  std::vector<std::unique_ptr<transport::LinkStream>> untaken;
  for (std::uint8_t byte : {1, 2, 5, 6, 7, 8, 9, 0, 12, 255}) {
    untaken.push_back(p.raw_viewer_stream(announcement(*p.viewer_session, byte, 0)));
  }
  auto input = open_with_text(p, secure::input_channel, "input");
  auto accepted = p.run(channels->accept(secure::input_channel));
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->channel(), secure::input_channel);
  EXPECT_EQ(first_text(p, std::move(*accepted)), "input");
  for (auto& stream : untaken) EXPECT_TRUE(closed_by_peer(p, *stream));
}

TEST(SessionChannels, EachByteReachesItsOwnQueue) {
  ChannelPeers p;
  auto channels = SessionChannels::start(p.io.get_executor(), p.sharer(), PeerInput::accepted);
  std::vector<std::pair<secure::RecordWriter, std::string>> opened;
  // Opened in one order, taken in another: each accept waits only for its own byte.
  for (std::uint8_t byte :
       {secure::file_channel, secure::clipboard_channel, secure::refine_tile_channel, secure::input_channel}) {
    opened.push_back(open_with_text(p, byte, "on " + std::to_string(byte)));
  }
  for (std::uint8_t byte :
       {secure::input_channel, secure::refine_tile_channel, secure::clipboard_channel, secure::file_channel}) {
    SCOPED_TRACE(int(byte));
    auto accepted = p.run(channels->accept(byte));
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(accepted->channel(), byte);
    EXPECT_EQ(first_text(p, std::move(*accepted)), "on " + std::to_string(byte));
  }
}

TEST(SessionChannels, BytesNeverAcceptedFailAtOnce) {
  ChannelPeers p;
  auto channels = SessionChannels::start(p.io.get_executor(), p.sharer(), PeerInput::accepted);
  for (std::uint8_t byte : {0, 1, 2, 5, 8, 9, 12}) {
    SCOPED_TRACE(int(byte));
    EXPECT_EQ(p.run(channels->accept(byte)), std::unexpected(never_accepted));
  }
}

TEST(SessionChannels, AViewOnlyViewersInputChannelIsRefused) {
  ChannelPeers p;
  auto channels = SessionChannels::start(p.io.get_executor(), p.sharer(), PeerInput::refused);
  auto input = p.raw_viewer_stream(announcement(*p.viewer_session, secure::input_channel, 0));
  auto clipboard = open_with_text(p, secure::clipboard_channel, "still taken");
  auto accepted = p.run(channels->accept(secure::clipboard_channel));
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(first_text(p, std::move(*accepted)), "still taken");
  EXPECT_TRUE(closed_by_peer(p, *input));
  EXPECT_EQ(p.run(channels->accept(secure::input_channel)), std::unexpected(never_accepted));
}

TEST(SessionChannels, ChannelsOfOneByteComeInTheOrderOpened) {
  ChannelPeers p;
  auto channels = SessionChannels::start(p.io.get_executor(), p.sharer(), PeerInput::accepted);
  auto first = p.run(secure::SecureChannel::open(p.viewer(), secure::clipboard_channel));
  auto second = p.run(secure::SecureChannel::open(p.viewer(), secure::clipboard_channel));
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  auto a = p.run(channels->accept(secure::clipboard_channel));
  auto b = p.run(channels->accept(secure::clipboard_channel));
  ASSERT_TRUE(a.has_value());
  ASSERT_TRUE(b.has_value());
  // Written only now: records of one channel byte must reach the session in the order they were sealed.
  auto first_writer = std::move(*first).into_writer();
  auto second_writer = std::move(*second).into_writer();
  ASSERT_TRUE(p.run(first_writer.write(wire::Bytes{'1'})).has_value());
  ASSERT_TRUE(p.run(second_writer.write(wire::Bytes{'2'})).has_value());
  EXPECT_EQ(first_text(p, std::move(*a)), "1");
  EXPECT_EQ(first_text(p, std::move(*b)), "2");
}

TEST(SessionChannels, ABadAnnouncementEndsTheLoop) {
  struct Case {
    const char* name;
    wire::Bytes (*bytes)(secure::SecureSession& viewer);
    bool ends_loop;
  };
  const Case cases[] = {
      {"sequence 1", [](secure::SecureSession& v) { return announcement(v, secure::clipboard_channel, 1); }, true},
      {"length 16417", [](secure::SecureSession&) { return wire::Bytes{0x40, 0x21}; }, true},
      {"not authentic",
       [](secure::SecureSession& v) {
         wire::Bytes r = announcement(v, secure::clipboard_channel, 0);
         r.back() ^= 1;
         return r;
       },
       true},
      {"length 16416 is read",
       [](secure::SecureSession& v) { return announcement(v, secure::clipboard_channel, 0, 16383); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelPeers p;
    auto channels = SessionChannels::start(p.io.get_executor(), p.sharer(), PeerInput::accepted);
    std::optional<std::expected<secure::SecureChannel, secure::SecureError>> waiting;
    net::co_spawn(
        p.io, [&]() -> net::awaitable<void> { waiting = co_await channels->accept(secure::clipboard_channel); },
        net::detached);
    p.io.poll();
    auto bad = p.raw_viewer_stream(c.bytes(*p.viewer_session));
    // A later valid channel only arrives while the loop still runs.
    auto later = open_with_text(p, secure::clipboard_channel, "later");
    p.io.poll();
    ASSERT_TRUE(waiting.has_value());
    if (c.ends_loop) {
      EXPECT_EQ(*waiting, std::unexpected(aborted));
      EXPECT_EQ(p.run(channels->accept(secure::clipboard_channel)), std::unexpected(aborted));
      EXPECT_EQ(p.run(channels->accept(secure::input_channel)), std::unexpected(aborted));
    } else {
      ASSERT_TRUE(waiting->has_value());
      auto next = p.run(channels->accept(secure::clipboard_channel));
      ASSERT_TRUE(next.has_value());
      EXPECT_EQ(first_text(p, std::move(*next)), "later");
    }
  }
}

TEST(SessionChannels, AChannelQueuedBeforeTheLinkClosedIsStillHandedOut) {
  ChannelPeers p;
  auto channels = SessionChannels::start(p.io.get_executor(), p.sharer(), PeerInput::accepted);
  auto opened = open_with_text(p, secure::refine_tile_channel, "tile");
  p.io.poll();
  p.sharer_link->close();
  p.io.poll();
  auto accepted = p.run(channels->accept(secure::refine_tile_channel));
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->channel(), secure::refine_tile_channel);
  EXPECT_EQ(p.run(channels->accept(secure::refine_tile_channel)), std::unexpected(aborted));
}

TEST(SessionChannels, DroppingTheSetClosesQueuedChannelsAndEndsTheLoop) {
  ChannelPeers p;
  auto channels = SessionChannels::start(p.io.get_executor(), p.sharer(), PeerInput::accepted);
  auto queued = p.raw_viewer_stream(announcement(*p.viewer_session, secure::clipboard_channel, 0));
  std::optional<std::expected<secure::SecureChannel, secure::SecureError>> waiting;
  net::co_spawn(
      p.io,
      [&, set = channels.get()]() -> net::awaitable<void> { waiting = co_await set->accept(secure::input_channel); },
      net::detached);
  p.io.poll();
  std::weak_ptr<transport::MediaLink> link = p.sharer_link;
  p.sharer_link.reset();
  channels.reset();
  p.io.poll();
  EXPECT_TRUE(closed_by_peer(p, *queued));
  EXPECT_TRUE(link.expired()) << "the loop let the connection go";
  EXPECT_EQ(waiting, std::unexpected(aborted));
}

}  // namespace
}  // namespace varno::session::channels
