#include "protocol-rendezvous/requests.h"

#include <gtest/gtest.h>

namespace varno::rendezvous {
namespace {

wire::Bytes request_bytes(std::initializer_list<int> b) {
  wire::Bytes out;
  for (int v : b) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

v1::Hello hello_1_4() {
  v1::Hello hello;
  hello.set_protocol_major(1);
  hello.set_protocol_minor(4);
  return hello;
}

TEST(RequestNumbers, HelloIsOneAndNoticesTakeNone) {
  RequestCounter counter;
  const wire::Bytes hello = envelope::encode_to_vec(request_envelope(counter, hello_1_4()));
  EXPECT_EQ(hello, request_bytes({0x08, 0x01, 0x52, 0x04, 0x08, 0x01, 0x10, 0x04}));

  v1::RelayLatency latency;
  latency.set_relay_id("r");
  latency.set_round_trip_ms(12);
  const v1::Envelope notice = notice_envelope(latency);
  EXPECT_EQ(notice.request_id(), 0u);
  EXPECT_EQ(envelope::encode_to_vec(notice), request_bytes({0xB2, 0x03, 0x05, 0x0A, 0x01, 'r', 0x10, 0x0C}));
  EXPECT_EQ(envelope::encode_to_vec(notice_envelope(v1::SessionActive{})), request_bytes({0xA2, 0x04, 0x00}));

  EXPECT_EQ(request_envelope(counter, v1::RegisterShare{}).request_id(), 2u);
  EXPECT_EQ(request_envelope(counter, v1::RequestBackupCode{}).request_id(), 3u);
  EXPECT_EQ(counter.take(), 4u);

  // Each connection numbers from 1 again.
  RequestCounter other;
  EXPECT_EQ(request_envelope(other, v1::JoinByCode{}).request_id(), 1u);
}

TEST(RequestNumbers, EachBodyTravelsUnderItsOwnTag) {
  RequestCounter counter;
  v1::PeerMessage peer;
  peer.set_join_id("j1");
  peer.set_data(std::string("\x00\xFF", 2));
  const v1::Envelope e = request_envelope(counter, peer);
  ASSERT_EQ(e.body_case(), v1::Envelope::kPeerMessage);
  EXPECT_EQ(e.peer_message().data(), std::string("\x00\xFF", 2));
  EXPECT_EQ(body_field(*v1::OwnDeviceNotice::descriptor()).number(), 69);
  EXPECT_EQ(body_field(*v1::Hello::descriptor()).number(), 10);
  EXPECT_EQ(body_field(*v1::CancelJoin::descriptor()).number(), 43);
}

TEST(BodyDeathTest, OnlyBodiesGoIntoAnEnvelope) {
  EXPECT_DEATH((void)with_body(v1::Relay{}), "varno.rendezvous.v1.Relay is not an envelope body");
}

}  // namespace
}  // namespace varno::rendezvous
