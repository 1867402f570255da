#include "protocol-share/secure/connection.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol-share/control/codec.h"
#include "protocol-share/control/version.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/channel_test_support.h"
#include "protocol-share/secure/senders.h"

namespace varno {
namespace {

namespace net = boost::asio;
namespace v1 = share::v1;
using test::ChannelPeers;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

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
  const Bytes largest(datagram_payload_limit(*p.viewer_link), 0x5A);
  ASSERT_TRUE(p.run(p.sharer().send_datagram(video_piece_channel, largest)).has_value());
  ASSERT_TRUE(p.run(p.viewer().send_datagram(control_channel, bytes_of("report"))).has_value());

  auto video = p.run(p.viewer().receive_datagram());
  ASSERT_TRUE(video.has_value()) << video.error();
  EXPECT_EQ(video->channel, video_piece_channel);
  EXPECT_EQ(video->payload, largest);
  auto report = p.run(p.sharer().receive_datagram());
  ASSERT_TRUE(report.has_value()) << report.error();
  EXPECT_EQ(report->channel, control_channel);
  EXPECT_EQ(as_text(report->payload), "report");
}

TEST(SecureConnection, ADatagramLargerThanTheLinkTakesIsAnIoError) {
  ChannelPeers p;
  auto sent = p.run(p.sharer().send_datagram(video_piece_channel, Bytes(datagram_payload_limit(*p.sharer_link) + 1)));
  ASSERT_FALSE(sent.has_value());
  ASSERT_EQ(sent.error().kind(), SecureError::Kind::Io);
  EXPECT_EQ(sent.error().io_error()->kind, IoErrorKind::invalid_input);
}

TEST(SecureConnection, ReceivingDropsReplayedForgedAndUnknownChannelDatagrams) {
  ChannelPeers p;
  ASSERT_TRUE(p.run(p.sharer().send_datagram(video_piece_channel, bytes_of("piece 1"))).has_value());
  // Taken off the link on its way, so that the test can play the network and send it again.
  auto original = p.run(p.viewer_link->receive_datagram());
  ASSERT_TRUE(original.has_value());

  Bytes forged = *original;
  forged.back() ^= 0x01;
  auto channel_0 = p.sharer_session->seal_message_record(0, bytes_of("zero"));
  auto channel_12 = p.sharer_session->seal_message_record(12, bytes_of("twelve"));
  ASSERT_TRUE(channel_0 && channel_12);
  for (const Bytes& datagram : {*original, *original, forged, Bytes{1, 2, 3}, *channel_0, *channel_12}) {
    ASSERT_TRUE(p.run(p.sharer_link->send_datagram(datagram)).has_value());
  }
  ASSERT_TRUE(p.run(p.sharer().send_datagram(video_piece_channel, bytes_of("piece 2"))).has_value());

  auto first = p.run(p.viewer().receive_datagram());
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(as_text(first->payload), "piece 1");
  auto second = p.run(p.viewer().receive_datagram());
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(as_text(second->payload), "piece 2");
}

TEST(SecureConnection, ReceivingEndsOnlyWithTheLink) {
  ChannelPeers p;
  p.viewer_link->close();
  auto received = p.run(p.viewer().receive_datagram());
  ASSERT_FALSE(received.has_value());
  EXPECT_EQ(received.error().kind(), SecureError::Kind::Io);
}

// Both parties as the session layer will run them: pairing, the signalling messages sealed as message records,
// then the control and file channels and video datagrams over the media link.
struct Parties {
  std::shared_ptr<SecureSession> sharer;
  std::shared_ptr<SecureSession> viewer;
};

Parties pair_parties(std::string_view secret, std::string_view join_id) {
  const ByteView id_a = as_bytes(pairing_identity_a), id_b = as_bytes(pairing_identity_b);
  auto [viewer_spake, from_viewer] = spake2::Spake2::start(spake2::Side::B, as_bytes(secret), id_a, id_b);
  auto [sharer_spake, from_sharer] = spake2::Spake2::start(spake2::Side::A, as_bytes(secret), id_a, id_b);
  auto sharer_key = spake2_finish(std::move(sharer_spake), from_viewer);
  auto viewer_key = spake2_finish(std::move(viewer_spake), from_sharer);
  EXPECT_TRUE(sharer_key && viewer_key);
  auto viewer_hs = noise_builder(*viewer_key, noise_prologue(as_bytes(join_id)))->build_initiator();
  auto sharer_hs = noise_builder(*sharer_key, noise_prologue(as_bytes(join_id)))->build_responder();
  auto first = noise_write_handshake(*viewer_hs);
  EXPECT_TRUE(noise_read_handshake(*sharer_hs, *first));
  auto second = noise_write_handshake(*sharer_hs);
  EXPECT_TRUE(noise_read_handshake(*viewer_hs, *second));
  return {*SecureSession::from_handshake(std::move(*sharer_hs)), *SecureSession::from_handshake(std::move(*viewer_hs))};
}

// One signalling message from one party to the other: sealed as a message record of the control byte.
v1::ControlMessage carry(SecureSession& from, SecureSession& to, const v1::ControlMessage& message) {
  auto record = from.seal_message_record(control_channel, share::encode_control_to_vec(message));
  EXPECT_TRUE(record.has_value());
  auto opened = to.open_message_record(*record);
  EXPECT_TRUE(opened.has_value());
  EXPECT_EQ(opened->channel, control_channel);
  auto decoded = share::decode_control_loop(opened->payload);
  EXPECT_TRUE(decoded.has_value());
  return *decoded;
}

const Bytes file_data = [] {
  Bytes data(70'000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  return data;
}();

net::awaitable<void> run_viewer(SecureConnection connection, bool& done) {
  auto control = co_await SecureChannel::open(connection, control_channel);
  EXPECT_TRUE(control.has_value());
  if (!control) co_return;
  auto [reader, writer] = std::move(*control).into_halves();
  auto welcome = co_await reader.read_message<v1::ControlMessage>(control_message_limit);
  EXPECT_TRUE(welcome && welcome->has_welcome());
  if (!welcome) co_return;
  EXPECT_EQ(welcome->welcome().codec(), share::video_codec);

  auto video = co_await connection.receive_datagram();
  EXPECT_TRUE(video.has_value());
  if (!video) co_return;
  EXPECT_EQ(video->channel, video_piece_channel);
  EXPECT_EQ(as_text(video->payload), "key frame");

  v1::ControlMessage first_frame;
  first_frame.mutable_first_frame_received();
  EXPECT_TRUE((co_await ControlSender::send(writer, first_frame)).has_value());

  auto files = co_await SecureChannel::open(connection, file_channel);
  EXPECT_TRUE(files.has_value());
  if (!files) co_return;
  RecordWriter file_writer = std::move(*files).into_writer();
  const ByteView data(file_data);
  EXPECT_TRUE((co_await FileSender::send_chunk(file_writer, 7, 0, data.first(65'536))).has_value());
  EXPECT_TRUE((co_await FileSender::send_chunk(file_writer, 7, 0, data.subspan(65'536))).has_value());
  done = true;
}

net::awaitable<void> run_sharer(SecureConnection connection, bool& done) {
  auto control = co_await SecureChannel::accept(connection);
  EXPECT_TRUE(control && control->channel() == control_channel);
  if (!control) co_return;
  auto [reader, writer] = std::move(*control).into_halves();
  v1::ControlMessage welcome;
  welcome.mutable_welcome()->set_permission(share::permission_control);
  welcome.mutable_welcome()->set_codec(std::string(share::video_codec));
  EXPECT_TRUE((co_await ControlSender::send(writer, welcome)).has_value());
  EXPECT_TRUE((co_await connection.send_datagram(video_piece_channel, bytes_of("key frame"))).has_value());

  auto first_frame = co_await reader.read_message<v1::ControlMessage>(control_message_limit);
  EXPECT_TRUE(first_frame && first_frame->has_first_frame_received());

  auto files = co_await SecureChannel::accept(connection);
  EXPECT_TRUE(files && files->channel() == file_channel);
  if (!files) co_return;
  MessageReader file_reader = std::move(*files).into_reader();
  Bytes received;
  while (received.size() < file_data.size()) {
    auto chunk = co_await file_reader.read_message<v1::FileChunk>(file_chunk_message_limit);
    EXPECT_TRUE(chunk.has_value());
    if (!chunk) co_return;
    EXPECT_EQ(chunk->offer_id(), 7u);
    EXPECT_EQ(chunk->file(), 0u);
    received.insert(received.end(), chunk->data().begin(), chunk->data().end());
  }
  EXPECT_EQ(received, file_data);
  done = true;
}

TEST(SecureConnection, TwoPartiesPairSignalAndTalkOverTheMediaLink) {
  Parties parties = pair_parties("482915370264", "join-e2e");

  v1::ControlMessage hello;
  *hello.mutable_hello() = share::make_hello();
  const auto hello_in = carry(*parties.viewer, *parties.sharer, hello);
  ASSERT_TRUE(hello_in.has_hello());
  EXPECT_TRUE(share::accepts_protocol_major(hello_in.hello().protocol_major()));

  v1::ControlMessage info;
  info.mutable_share_info()->set_protocol_major(share::protocol_major);
  info.mutable_share_info()->set_protocol_minor(share::protocol_minor);
  info.mutable_share_info()->set_name("Ada");
  const auto info_in = carry(*parties.sharer, *parties.viewer, info);
  ASSERT_TRUE(info_in.has_share_info());
  EXPECT_EQ(info_in.share_info().name(), "Ada");

  v1::ControlMessage request;
  request.mutable_access_request()->set_name("Bo");
  const auto request_in = carry(*parties.viewer, *parties.sharer, request);
  ASSERT_TRUE(request_in.has_access_request());
  EXPECT_EQ(request_in.access_request().name(), "Bo");

  net::io_context io;
  auto [viewer_link, sharer_link] = test::MemoryLink::make_pair(io.get_executor());
  bool viewer_done = false, sharer_done = false;
  auto rethrow = [](std::exception_ptr e) {
    if (e) std::rethrow_exception(e);
  };
  net::co_spawn(io, run_sharer(SecureConnection(sharer_link, parties.sharer), sharer_done), rethrow);
  net::co_spawn(io, run_viewer(SecureConnection(viewer_link, parties.viewer), viewer_done), rethrow);
  io.run_for(std::chrono::seconds(10));
  EXPECT_TRUE(viewer_done);
  EXPECT_TRUE(sharer_done);
}

}  // namespace
}  // namespace varno
