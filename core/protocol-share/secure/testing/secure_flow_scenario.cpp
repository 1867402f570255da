#include "protocol-share/secure/testing/secure_flow_scenario.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "protocol-share/control/codec.h"
#include "protocol-share/control/version.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/connection.h"
#include "protocol-share/secure/pairing.h"
#include "protocol-share/secure/senders.h"
#include "protocol-share/secure/session.h"

namespace varno::test {
namespace {

namespace net = boost::asio;
namespace v1 = share::v1;
using namespace net::experimental::awaitable_operators;

// The viewer's datagrams in this flow travel on a byte that is valid and otherwise unused.
constexpr std::uint8_t viewer_datagram_channel = 5;

struct Sessions {
  std::shared_ptr<secure::SecureSession> sharer;
  std::shared_ptr<secure::SecureSession> viewer;
};

Sessions pair_parties(std::string_view secret, std::string_view join_id) {
  const wire::ByteView id_a = wire::as_bytes(secure::pairing_identity_a),
                       id_b = wire::as_bytes(secure::pairing_identity_b);
  auto [viewer_spake, from_viewer] = spake2::Spake2::start(spake2::Side::b, wire::as_bytes(secret), id_a, id_b);
  auto [sharer_spake, from_sharer] = spake2::Spake2::start(spake2::Side::a, wire::as_bytes(secret), id_a, id_b);
  auto sharer_key = secure::spake2_finish(std::move(sharer_spake), from_viewer);
  auto viewer_key = secure::spake2_finish(std::move(viewer_spake), from_sharer);
  EXPECT_TRUE(sharer_key && viewer_key);
  auto viewer_hs =
      secure::noise_builder(*viewer_key, secure::noise_prologue(wire::as_bytes(join_id)))->build_initiator();
  auto sharer_hs =
      secure::noise_builder(*sharer_key, secure::noise_prologue(wire::as_bytes(join_id)))->build_responder();
  auto first = secure::noise_write_handshake(*viewer_hs);
  EXPECT_TRUE(secure::noise_read_handshake(*sharer_hs, *first));
  auto second = secure::noise_write_handshake(*sharer_hs);
  EXPECT_TRUE(secure::noise_read_handshake(*viewer_hs, *second));
  return {*secure::SecureSession::from_handshake(std::move(*sharer_hs)),
          *secure::SecureSession::from_handshake(std::move(*viewer_hs))};
}

// One signalling message from one party to the other: sealed as a message record of the control byte.
v1::ControlMessage carry(secure::SecureSession& from, secure::SecureSession& to, const v1::ControlMessage& message) {
  auto record = from.seal_message_record(secure::control_channel, share::encode_control_to_vec(message));
  EXPECT_TRUE(record.has_value());
  auto opened = to.open_message_record(*record);
  EXPECT_TRUE(opened.has_value());
  EXPECT_EQ(opened->channel, secure::control_channel);
  auto decoded = share::decode_control_loop(opened->payload);
  EXPECT_TRUE(decoded.has_value());
  return *decoded;
}

// The signalling half of the flow, before any media link: hello, the sharer's info and the access request.
void signal_access(Sessions& parties) {
  v1::ControlMessage hello;
  *hello.mutable_hello() = share::make_hello();
  const auto hello_in = carry(*parties.viewer, *parties.sharer, hello);
  EXPECT_TRUE(hello_in.has_hello());
  EXPECT_TRUE(share::accepts_protocol_major(hello_in.hello().protocol_major()));

  v1::ControlMessage info;
  info.mutable_share_info()->set_protocol_major(share::protocol_major);
  info.mutable_share_info()->set_protocol_minor(share::protocol_minor);
  info.mutable_share_info()->set_name("Ada");
  const auto info_in = carry(*parties.sharer, *parties.viewer, info);
  EXPECT_TRUE(info_in.has_share_info());
  EXPECT_EQ(info_in.share_info().name(), "Ada");

  v1::ControlMessage request;
  request.mutable_access_request()->set_name("Bo");
  const auto request_in = carry(*parties.viewer, *parties.sharer, request);
  EXPECT_TRUE(request_in.has_access_request());
  EXPECT_EQ(request_in.access_request().name(), "Bo");
}

const wire::Bytes file_data = [] {
  wire::Bytes data(70'000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  return data;
}();

wire::Bytes bytes_of(std::string_view text) { return wire::Bytes(text.begin(), text.end()); }

// Sends the datagram every 20 ms until cancelled.
net::awaitable<void> keep_sending(secure::SecureConnection connection, std::uint8_t channel, wire::Bytes payload) {
  net::steady_timer timer(co_await net::this_coro::executor);
  for (;;) {
    const auto sent = co_await connection.send_datagram(channel, payload);
    EXPECT_TRUE(sent.has_value());
    timer.expires_after(std::chrono::milliseconds(20));
    co_await timer.async_wait(net::use_awaitable);
  }
}

// The next datagram of the channel; others (repeats of earlier ones) are skipped.
net::awaitable<std::expected<secure::MessageRecord, secure::SecureError>> datagram_of(
    secure::SecureConnection connection, std::uint8_t channel) {
  for (;;) {
    auto datagram = co_await connection.receive_datagram();
    if (!datagram || datagram->channel == channel) co_return datagram;
  }
}

net::awaitable<bool> run_viewer(secure::SecureConnection connection) {
  auto control = co_await secure::SecureChannel::open(connection, secure::control_channel);
  EXPECT_TRUE(control.has_value());
  if (!control) co_return false;
  auto [reader, writer] = std::move(*control).into_halves();
  auto welcome = co_await reader.read_message<v1::ControlMessage>(secure::control_message_limit);
  EXPECT_TRUE(welcome && welcome->has_welcome());
  if (!welcome) co_return false;
  EXPECT_EQ(welcome->welcome().codec(), share::video_codec);

  auto video = co_await datagram_of(connection, secure::video_piece_channel);
  EXPECT_TRUE(video.has_value());
  if (!video) co_return false;
  EXPECT_EQ(wire::as_text(video->payload), "key frame");

  v1::ControlMessage first_frame;
  first_frame.mutable_first_frame_received();
  EXPECT_TRUE((co_await secure::ControlSender::send(writer, first_frame)).has_value());

  // The sharer answers the viewer's datagram with a control message; until then the datagram is sent again.
  auto idle = co_await (reader.read_message<v1::ControlMessage>(secure::control_message_limit) ||
                        keep_sending(connection, viewer_datagram_channel, bytes_of("pointer")));
  EXPECT_EQ(idle.index(), 0u);
  if (idle.index() != 0) co_return false;
  const auto& idle_message = std::get<0>(idle);
  EXPECT_TRUE(idle_message && idle_message->has_video_idle());

  auto files = co_await secure::SecureChannel::open(connection, secure::file_channel);
  EXPECT_TRUE(files.has_value());
  if (!files) co_return false;
  secure::RecordWriter file_writer = std::move(*files).into_writer();
  const wire::ByteView data(file_data);
  EXPECT_TRUE((co_await secure::FileSender::send_chunk(file_writer, 7, 0, data.first(65'536))).has_value());
  EXPECT_TRUE((co_await secure::FileSender::send_chunk(file_writer, 7, 0, data.subspan(65'536))).has_value());
  // The file channel stays open until the sharer confirms the file, as it does while a session runs.
  auto done = co_await reader.read_message<v1::ControlMessage>(secure::control_message_limit);
  EXPECT_TRUE(done && done->has_file_done());
  if (!done) co_return false;
  EXPECT_EQ(done->file_done().offer_id(), 7u);
  co_return true;
}

net::awaitable<bool> run_sharer(secure::SecureConnection connection) {
  auto control = co_await secure::SecureChannel::accept(connection);
  EXPECT_TRUE(control && control->channel() == secure::control_channel);
  if (!control) co_return false;
  auto [reader, writer] = std::move(*control).into_halves();
  v1::ControlMessage welcome;
  welcome.mutable_welcome()->set_permission(share::permission_control);
  welcome.mutable_welcome()->set_codec(std::string(share::video_codec));
  EXPECT_TRUE((co_await secure::ControlSender::send(writer, welcome)).has_value());

  auto first_frame = co_await (reader.read_message<v1::ControlMessage>(secure::control_message_limit) ||
                               keep_sending(connection, secure::video_piece_channel, bytes_of("key frame")));
  EXPECT_EQ(first_frame.index(), 0u);
  if (first_frame.index() != 0) co_return false;
  EXPECT_TRUE(std::get<0>(first_frame) && std::get<0>(first_frame)->has_first_frame_received());

  auto pointer = co_await datagram_of(connection, viewer_datagram_channel);
  EXPECT_TRUE(pointer.has_value());
  if (!pointer) co_return false;
  EXPECT_EQ(wire::as_text(pointer->payload), "pointer");
  v1::ControlMessage idle;
  idle.mutable_video_idle()->set_last_frame(1);
  EXPECT_TRUE((co_await secure::ControlSender::send(writer, idle)).has_value());

  auto files = co_await secure::SecureChannel::accept(connection);
  EXPECT_TRUE(files && files->channel() == secure::file_channel);
  if (!files) co_return false;
  secure::MessageReader file_reader = std::move(*files).into_reader();
  wire::Bytes received;
  while (received.size() < file_data.size()) {
    auto chunk = co_await file_reader.read_message<v1::FileChunk>(secure::file_chunk_message_limit);
    EXPECT_TRUE(chunk.has_value());
    if (!chunk) co_return false;
    EXPECT_EQ(chunk->offer_id(), 7u);
    EXPECT_EQ(chunk->file(), 0u);
    received.insert(received.end(), chunk->data().begin(), chunk->data().end());
  }
  EXPECT_EQ(received, file_data);
  v1::ControlMessage done;
  done.mutable_file_done()->set_offer_id(7);
  EXPECT_TRUE((co_await secure::ControlSender::send(writer, done)).has_value());
  co_return true;
}

}  // namespace

net::awaitable<FlowOutcome> run_secure_flow(LinkPair links) {
  Sessions parties = pair_parties("482915370264", "join-e2e");
  signal_access(parties);
  auto [viewer_done, sharer_done] = co_await (run_viewer(secure::SecureConnection(links.viewer, parties.viewer)) &&
                                              run_sharer(secure::SecureConnection(links.sharer, parties.sharer)));
  co_return FlowOutcome{viewer_done, sharer_done};
}

}  // namespace varno::test
