#include "session/control/control_receiver.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol-share/control/codec.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/channel_test_support.h"
#include "protocol-share/secure/senders.h"

namespace varno::session::inline control {
namespace {

namespace v1 = share::v1;
using test::ChannelPeers;

v1::ControlMessage close_with(std::int32_t reason) {
  v1::ControlMessage m;
  m.mutable_close()->set_reason(reason);
  return m;
}

v1::ControlMessage offered(std::string version) {
  v1::ControlMessage m;
  m.mutable_update_offered()->set_version(std::move(version));
  return m;
}

v1::ControlMessage first_frame() {
  v1::ControlMessage m;
  m.mutable_first_frame_received();
  return m;
}

// Reads the channel to its end as the session's reading task does, and gives the session's end code.
EndCode read_to_end(ChannelPeers& p, secure::MessageReader reader, std::shared_ptr<ControlTargets> targets,
                    std::shared_ptr<PeerEvents> events) {
  return p.run([](secure::MessageReader r, std::shared_ptr<ControlTargets> t,
                  std::shared_ptr<PeerEvents> e) -> boost::asio::awaitable<EndCode> {
    co_await receive_control(std::move(r), std::move(t), e);
    co_return e->end_code().value_or(99);
  }(std::move(reader), std::move(targets), std::move(events)));
}

// The viewer's end of the control channel writes; the sharer's end is read by a reading task whose targets are
// the viewer's kind, so that UpdateOffered leaves a visible mark.
struct ControlPeers {
  ControlPeers() {
    auto opened = p.run(secure::SecureChannel::open(p.viewer(), secure::control_channel));
    EXPECT_TRUE(opened.has_value());
    writer.emplace(std::move(*opened).into_writer());
    auto accepted = p.run(secure::SecureChannel::accept(p.sharer()));
    EXPECT_TRUE(accepted.has_value());
    targets->side = SessionSide::viewer;
    targets->update_offer = std::make_shared<UpdateOffer>();
    reader.emplace(std::move(*accepted).into_reader());
  }

  void send(const v1::ControlMessage& message) {
    EXPECT_TRUE(p.run(secure::ControlSender::send(*writer, message)).has_value());
  }
  void send_raw(wire::Bytes bytes) { EXPECT_TRUE(p.run(writer->write(std::move(bytes))).has_value()); }

  EndCode read_to_end() { return control::read_to_end(p, std::move(*reader), targets, events); }

  ChannelPeers p;
  std::optional<secure::RecordWriter> writer;
  std::shared_ptr<ControlTargets> targets = std::make_shared<ControlTargets>();
  std::shared_ptr<PeerEvents> events = std::make_shared<PeerEvents>();
  std::optional<secure::MessageReader> reader;
};

TEST(ControlReceiver, EndsWithTheCloseReason) {
  struct Case {
    std::int32_t reason;
    std::uint8_t end;
  };
  for (auto c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 0}, Case{7, 0}, Case{-1, 0}}) {
    SCOPED_TRACE(c.reason);
    ControlPeers peers;
    peers.send(offered("2.0.1"));
    peers.send(close_with(c.reason));
    peers.send(offered("never read"));
    EXPECT_EQ(peers.read_to_end(), c.end);
    EXPECT_EQ(peers.targets->update_offer->offered_version(), "2.0.1");
    // A Close before any report is the viewer leaving, for the first-frame wait.
    EXPECT_EQ(peers.events->first_frame(), std::unexpected(SessionError::peer_left()));
  }
}

TEST(ControlReceiver, EndsWithZeroWhenReadingFails) {
  ControlPeers peers;
  peers.writer.reset();  // the channel ends
  EXPECT_EQ(peers.read_to_end(), 0);
  EXPECT_FALSE(peers.events->first_frame()->has_value());
}

TEST(ControlReceiver, RecordsTheFirstFrameReportAndReadsOn) {
  ControlPeers peers;
  peers.send(offered("2.0.1"));
  peers.send(first_frame());
  peers.send(offered("2.0.2"));
  peers.send(close_with(2));
  EXPECT_EQ(peers.read_to_end(), 2);
  // The report came before the Close: the exchange succeeded, and the messages after it took effect too.
  EXPECT_TRUE(peers.events->first_frame()->has_value());
  EXPECT_EQ(peers.targets->update_offer->offered_version(), "2.0.2");
}

// UpdateOffered whose version makes the message exactly `length` bytes long.
wire::Bytes offered_of_length(std::size_t length) {
  const wire::Bytes frame = share::encode_length_delimited(offered(std::string(length - 9, 'v')));
  EXPECT_EQ(frame.size(), 3 + length);
  return frame;
}

TEST(ControlReceiver, DeclaredLengthLimit) {
  {
    ControlPeers peers;
    peers.send_raw(offered_of_length(65536));
    peers.send(close_with(1));
    EXPECT_EQ(peers.read_to_end(), 1);
    EXPECT_EQ(peers.targets->update_offer->offered_version().size(), 65527u);
  }
  {
    ControlPeers peers;
    peers.send_raw(offered_of_length(65537));
    peers.send(close_with(1));
    EXPECT_EQ(peers.read_to_end(), 0);
    EXPECT_EQ(peers.events->first_frame(),
              std::unexpected(SessionError::secure(secure::SecureError::protocol("message is too large"))));
  }
}

TEST(ControlReceiver, AMessageSplitOverRecordsIsDispatchedOnceWhole) {
  ControlPeers peers;
  const wire::Bytes frame = share::encode_length_delimited(offered("3.1.4"));
  peers.send_raw(wire::Bytes(frame.begin(), frame.begin() + 4));
  peers.send_raw(wire::Bytes(frame.begin() + 4, frame.end()));
  peers.send(first_frame());
  peers.send(close_with(0));
  EXPECT_EQ(peers.read_to_end(), 0);
  EXPECT_TRUE(peers.events->first_frame()->has_value());
  EXPECT_EQ(peers.targets->update_offer->offered_version(), "3.1.4");
}

TEST(ControlReceiver, AFrameThatDoesNotDecodeEndsReading) {
  // Field 1 with the unknown wire type 7.
  const wire::Bytes undecodable{0x01, 0x0F};
  ControlPeers peers;
  peers.send(offered("2.0.1"));
  peers.send_raw(undecodable);
  peers.send(first_frame());
  peers.send(close_with(3));
  EXPECT_EQ(peers.read_to_end(), 0);
  EXPECT_EQ(peers.targets->update_offer->offered_version(), "2.0.1");
  EXPECT_EQ(peers.events->first_frame(),
            std::unexpected(SessionError::secure(secure::SecureError::protocol("invalid control message"))));
}

TEST(ControlReceiver, AMessageWithoutBodyIsPassedOver) {
  ControlPeers peers;
  peers.send_raw(wire::Bytes{0x00});
  peers.send(close_with(2));
  EXPECT_EQ(peers.read_to_end(), 2);
}

TEST(ControlReceiver, ARecordOfAnotherChannelEndsReading) {
  ChannelPeers p;
  auto raw = p.run(p.viewer_link->open_stream());
  ASSERT_TRUE(raw.has_value());
  std::uint64_t sequence = 0;
  wire::Bytes bytes = *p.viewer_session->seal_stream_record(secure::control_channel, sequence, {});
  const wire::Bytes frame = share::encode_length_delimited(close_with(2));
  const wire::Bytes other = *p.viewer_session->seal_stream_record(secure::refine_tile_channel, sequence, frame);
  bytes.insert(bytes.end(), other.begin(), other.end());
  ASSERT_EQ(p.run((*raw)->write(bytes)), bytes.size());
  auto accepted = p.run(secure::SecureChannel::accept(p.sharer()));
  ASSERT_TRUE(accepted.has_value());
  auto events = std::make_shared<PeerEvents>();
  EXPECT_EQ(read_to_end(p, std::move(*accepted).into_reader(), std::make_shared<ControlTargets>(), events), 0);
  EXPECT_EQ(events->first_frame(), std::unexpected(SessionError::secure(secure::SecureError::rejected())));
}

TEST(RelayedReject, OnlyWrongSecretAndLockedCount) {
  ChannelPeers p;
  auto sealed = [&](std::uint8_t channel, const v1::ControlMessage& m) {
    auto record = p.sharer_session->seal_message_record(channel, share::encode_control_to_vec(m));
    EXPECT_TRUE(record.has_value());
    return *record;
  };
  auto reject = [](std::int32_t reason, std::uint32_t seconds) {
    v1::ControlMessage m;
    m.mutable_reject()->set_reason(reason);
    m.mutable_reject()->set_locked_seconds(seconds);
    return m;
  };
  struct Case {
    const char* name;
    wire::Bytes bytes;
    std::optional<SessionError> result;
  };
  const Case cases[] = {
      {"locked", sealed(secure::control_channel, reject(4, 300)), SessionError::locked(300)},
      {"wrong secret", sealed(secure::control_channel, reject(3, 0)), SessionError::wrong_secret()},
      {"other protocol major", sealed(secure::control_channel, reject(1, 0)), std::nullopt},
      {"declined", sealed(secure::control_channel, reject(2, 0)), std::nullopt},
      {"another message", sealed(secure::control_channel, offered("1.0")), std::nullopt},
      {"another channel", sealed(secure::refine_tile_channel, reject(4, 300)), std::nullopt},
      {"not a record", wire::Bytes(40, 7), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(relayed_reject(*p.viewer_session, c.bytes), c.result);
  }
}

}  // namespace
}  // namespace varno::session::control
