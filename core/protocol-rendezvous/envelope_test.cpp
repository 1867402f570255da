#include "protocol-rendezvous/envelope.h"

#include <gtest/gtest.h>

#include "protocol-rendezvous/body.h"

namespace varno::rendezvous {
namespace {

wire::Bytes envelope_bytes(std::initializer_list<int> b) {
  wire::Bytes out;
  for (int v : b) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

wire::Bytes cat(std::initializer_list<wire::Bytes> parts) {
  wire::Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A key of `field` with wire type 2 and its length, for hand-made bodies.
wire::Bytes length_key(int field, std::size_t length) {
  wire::Bytes out;
  for (std::uint64_t v = static_cast<std::uint64_t>(field) << 3 | 2;; v >>= 7) {
    out.push_back(static_cast<std::uint8_t>(v >= 0x80 ? (v & 0x7F) | 0x80 : v));
    if (v < 0x80) break;
  }
  for (std::uint64_t v = length;; v >>= 7) {
    out.push_back(static_cast<std::uint8_t>(v >= 0x80 ? (v & 0x7F) | 0x80 : v));
    if (v < 0x80) break;
  }
  return out;
}

// `levels` nested groups under the unknown field 70, as bytes inside some message.
wire::Bytes nested_groups(int levels) {
  wire::Bytes out;
  const wire::Bytes start = envelope_bytes({0xB3, 0x04}), end = envelope_bytes({0xB4, 0x04});  // field 70, wire types 3 and 4
  for (int i = 0; i < levels; ++i) out.insert(out.end(), start.begin(), start.end());
  for (int i = 0; i < levels; ++i) out.insert(out.end(), end.begin(), end.end());
  return out;
}

template <class Body>
wire::Bytes encoded(std::uint64_t request_id, Body body) {
  v1::Envelope e = with_body(std::move(body));
  e.set_request_id(request_id);
  return envelope::encode_to_vec(e);
}

TEST(EnvelopeEncode, KnownVectors) {
  v1::Hello hello;
  hello.set_protocol_major(1);
  hello.set_protocol_minor(4);
  v1::VoidRoute void_route;
  void_route.set_route(2);
  v1::WatchOwnDevices watch;
  watch.set_can_be_asked(false);
  v1::ReportPath path;
  path.set_path(-1);
  v1::RelayLatency latency;
  latency.set_round_trip_ms(4294967295u);
  v1::Error error;
  error.set_code(-1);

  struct Case {
    const char* name;
    wire::Bytes got;
    wire::Bytes want;
  };
  const Case cases[] = {
      {"no request, no body", envelope::encode_to_vec(v1::Envelope{}), {}},
      {"hello 1.4 as request 1", encoded(1, hello), envelope_bytes({0x08, 0x01, 0x52, 0x04, 0x08, 0x01, 0x10, 0x04})},
      {"backup code request 5", encoded(5, v1::RequestBackupCode{}), envelope_bytes({0x08, 0x05, 0xB2, 0x01, 0x00})},
      {"backup code notice", encoded(0, v1::RequestBackupCode{}), envelope_bytes({0xB2, 0x01, 0x00})},
      {"void route 2", encoded(0, void_route), envelope_bytes({0xEA, 0x01, 0x02, 0x08, 0x02})},
      {"hello ok key", encoded(0, v1::HelloOk{}), envelope_bytes({0x5A, 0x00})},
      {"error -1 takes ten bytes", encoded(0, error),
       envelope_bytes({0x62, 0x0B, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {"register share key", encoded(0, v1::RegisterShare{}), envelope_bytes({0xA2, 0x01, 0x00})},
      {"own device notice key", encoded(0, v1::OwnDeviceNotice{}), envelope_bytes({0xAA, 0x04, 0x00})},
      {"watch without asks is empty", encoded(0, watch), envelope_bytes({0xE2, 0x03, 0x00})},
      {"path -1 takes ten bytes", encoded(0, path),
       envelope_bytes({0xBA, 0x03, 0x0B, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {"round trip 2^32-1 takes five bytes", encoded(0, latency),
       envelope_bytes({0xB2, 0x03, 0x06, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(EnvelopeEncode, FieldsAtTheirDefaultAreLeftOut) {
  v1::PeerMessage peer;
  peer.set_join_id("j");
  EXPECT_EQ(encoded(0, peer), envelope_bytes({0x92, 0x03, 0x03, 0x0A, 0x01, 'j'}));

  v1::Candidates none;
  none.set_join_id("j");
  EXPECT_EQ(encoded(0, none), envelope_bytes({0xAA, 0x03, 0x03, 0x0A, 0x01, 'j'}));

  // One field per element, in list order, empty texts included.
  v1::Candidates two;
  two.add_addresses("1.2.3.4:5");
  two.add_addresses("");
  EXPECT_EQ(encoded(0, two), cat({envelope_bytes({0xAA, 0x03, 0x0D, 0x12, 0x09}),
                                  wire::Bytes{'1', '.', '2', '.', '3', '.', '4', ':', '5'}, envelope_bytes({0x12, 0x00})}));

  v1::PeerLeft left;
  left.set_reason(-1);
  EXPECT_EQ(encoded(0, left).size(), 3u + 11u);
  v1::OwnDeviceNotice notice;
  notice.set_kind(-1);
  EXPECT_EQ(encoded(0, notice).size(), 3u + 11u);
}

TEST(EnvelopeDecode, TableOfPayloads) {
  const wire::Bytes hello_ok = envelope_bytes({0x5A, 0x02, 0x08, 0x07});  // server_time_ms 7
  struct Case {
    const char* name;
    wire::Bytes payload;
    bool ok;
    v1::Envelope::BodyCase body;
    std::uint64_t request_id;
  };
  const Case cases[] = {
      {"empty", {}, true, v1::Envelope::BODY_NOT_SET, 0},
      {"request only", envelope_bytes({0x08, 0x2A}), true, v1::Envelope::BODY_NOT_SET, 42},
      {"later request id wins", envelope_bytes({0x08, 0x01, 0x08, 0x02}), true, v1::Envelope::BODY_NOT_SET, 2},
      {"largest request id", envelope_bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), true,
       v1::Envelope::BODY_NOT_SET, ~std::uint64_t{0}},
      {"hello ok", hello_ok, true, v1::Envelope::kHelloOk, 0},
      {"field 13 varint skipped", cat({hello_ok, envelope_bytes({0x68, 0x05})}), true, v1::Envelope::kHelloOk, 0},
      {"field 44 fixed64 skipped", cat({envelope_bytes({0xE1, 0x02, 1, 2, 3, 4, 5, 6, 7, 8}), hello_ok}), true,
       v1::Envelope::kHelloOk, 0},
      {"field 44 fixed32 skipped", cat({envelope_bytes({0xE5, 0x02, 1, 2, 3, 4}), hello_ok}), true, v1::Envelope::kHelloOk, 0},
      {"field 70 length-delimited skipped", cat({hello_ok, envelope_bytes({0xB2, 0x04, 0x02, 0xFF, 0xFE})}), true,
       v1::Envelope::kHelloOk, 0},
      {"only an unknown body tag", envelope_bytes({0xB2, 0x04, 0x02, 0x08, 0x01}), true, v1::Envelope::BODY_NOT_SET, 0},
      {"unknown tag between table rows", envelope_bytes({0xBA, 0x02, 0x00}), true, v1::Envelope::BODY_NOT_SET, 0},
      {"unknown field inside a body", envelope_bytes({0x5A, 0x03, 0xF8, 0x01, 0x01}), true, v1::Envelope::kHelloOk, 0},
      {"field 0", envelope_bytes({0x00, 0x01}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"field 0 as length", envelope_bytes({0x02, 0x00}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"wire type 6", envelope_bytes({0x0E}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"wire type 7", envelope_bytes({0x6F}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"key above 32 bits", envelope_bytes({0x88, 0x80, 0x80, 0x80, 0x80, 0x01, 0x00}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"request id length-delimited", envelope_bytes({0x0A, 0x01, 0x01}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"request id fixed64", envelope_bytes({0x09, 1, 0, 0, 0, 0, 0, 0, 0}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"body tag as varint", envelope_bytes({0x50, 0x01}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"body tag as fixed32", envelope_bytes({0x55, 0, 0, 0, 0}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"body tag 69 as varint", envelope_bytes({0xA8, 0x04, 0x01}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"string not utf-8", envelope_bytes({0xCA, 0x02, 0x03, 0x0A, 0x01, 0xFF}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"overlong utf-8", envelope_bytes({0xCA, 0x02, 0x04, 0x0A, 0x02, 0xC0, 0x80}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"nested string not utf-8", envelope_bytes({0x5A, 0x05, 0x12, 0x03, 0x0A, 0x01, 0xFF}), false,
       v1::Envelope::BODY_NOT_SET, 0},
      {"bytes need not be utf-8", envelope_bytes({0x92, 0x03, 0x03, 0x12, 0x01, 0xFF}), true, v1::Envelope::kPeerMessage, 0},
      {"known body field with the wrong wire type", envelope_bytes({0x5A, 0x02, 0x10, 0x01}), false,
       v1::Envelope::BODY_NOT_SET, 0},
      {"body length past the end", envelope_bytes({0x5A, 0x05, 0x08}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"field past the end of its body", envelope_bytes({0x5A, 0x02, 0x12, 0x05, 0x00, 0x00, 0x00}), false,
       v1::Envelope::BODY_NOT_SET, 0},
      {"varint cut", envelope_bytes({0x08, 0x80}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"key cut", envelope_bytes({0xB2}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"eleven-byte varint", envelope_bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), false,
       v1::Envelope::BODY_NOT_SET, 0},
      {"group never ends", envelope_bytes({0xB3, 0x04}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"group end alone", envelope_bytes({0xB4, 0x04}), false, v1::Envelope::BODY_NOT_SET, 0},
      {"text", wire::Bytes{'h', 'e', 'l', 'l', 'o'}, false, v1::Envelope::BODY_NOT_SET, 0},
      {"all ones", wire::Bytes(16, 0xFF), false, v1::Envelope::BODY_NOT_SET, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = envelope::decode(c.payload);
    ASSERT_EQ(e.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(e->body_case(), c.body);
    EXPECT_EQ(e->request_id(), c.request_id);
    // Nothing of the skipped fields is kept.
    EXPECT_TRUE(e->GetReflection()->GetUnknownFields(*e).empty());
  }
}

TEST(EnvelopeDecode, SameTagMergesOtherTagReplaces) {
  v1::HelloOk first;
  first.set_server_time_ms(100);
  first.set_protocol_minor(4);
  first.add_relays()->set_relay_id("a");
  v1::HelloOk second;
  second.set_server_time_ms(200);
  second.add_relays()->set_relay_id("b");
  auto twice = envelope::decode(cat({encoded(1, first), encoded(0, second)}));
  ASSERT_TRUE(twice);
  ASSERT_TRUE(twice->has_hello_ok());
  EXPECT_EQ(twice->request_id(), 1u);
  EXPECT_EQ(twice->hello_ok().server_time_ms(), 200);
  EXPECT_EQ(twice->hello_ok().protocol_minor(), 4u);
  ASSERT_EQ(twice->hello_ok().relays_size(), 2);
  EXPECT_EQ(twice->hello_ok().relays(0).relay_id(), "a");
  EXPECT_EQ(twice->hello_ok().relays(1).relay_id(), "b");

  // A nested message met twice merges too.
  v1::SessionGrant grant_a;
  grant_a.mutable_relay()->set_relay_id("r");
  grant_a.mutable_relay()->set_region("eu");
  v1::SessionGrant grant_b;
  grant_b.mutable_relay()->set_region("ap");
  grant_b.set_relay_ticket("t");
  auto grants = envelope::decode(cat({encoded(0, grant_a), encoded(0, grant_b)}));
  ASSERT_TRUE(grants);
  EXPECT_EQ(grants->session_grant().relay().relay_id(), "r");
  EXPECT_EQ(grants->session_grant().relay().region(), "ap");
  EXPECT_EQ(grants->session_grant().relay_ticket(), "t");

  // A body of another tag replaces the one held, and a later body of the first tag starts afresh.
  v1::ShareRegistered registered;
  registered.set_session_id("s");
  registered.set_resume_token("r");
  v1::ShareRegistered again;
  again.set_expires_at_ms(5);
  auto replaced = envelope::decode(cat({encoded(0, registered), encoded(0, first), encoded(0, again)}));
  ASSERT_TRUE(replaced);
  ASSERT_TRUE(replaced->has_share_registered());
  EXPECT_EQ(replaced->share_registered().session_id(), "");
  EXPECT_EQ(replaced->share_registered().resume_token(), "");
  EXPECT_EQ(replaced->share_registered().expires_at_ms(), 5);

  auto later = envelope::decode(cat({encoded(0, first), encoded(0, v1::StopShare{})}));
  ASSERT_TRUE(later);
  EXPECT_TRUE(later->has_stop_share());

  // An unknown tag after a body leaves the body in place.
  auto kept = envelope::decode(cat({encoded(0, registered), envelope_bytes({0xB2, 0x04, 0x00})}));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->share_registered().session_id(), "s");
}

TEST(EnvelopeDecode, NestingLimitIsOneHundredLevels) {
  EXPECT_TRUE(envelope::decode(nested_groups(100)));
  EXPECT_FALSE(envelope::decode(nested_groups(101)));

  // HelloOk and one Relay take two levels, leaving 98 for groups inside the relay.
  auto relay_with_groups = [](int levels) {
    const wire::Bytes groups = nested_groups(levels);
    const wire::Bytes relay = cat({length_key(2, groups.size()), groups});
    return cat({length_key(11, relay.size()), relay});
  };
  auto ok = envelope::decode(relay_with_groups(98));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->hello_ok().relays_size(), 1);
  EXPECT_FALSE(envelope::decode(relay_with_groups(99)));
}

TEST(EnvelopeDecode, EveryCutOfAFullEnvelopeIsRefusedOrAField) {
  v1::HelloOk ok;
  ok.set_server_time_ms(-5);
  auto* relay = ok.add_relays();
  relay->set_relay_id("r1");
  relay->set_wss_url("wss://relay.example/ws");
  relay->set_udp_address("relay.example:3478");
  ok.set_protocol_minor(4);
  const wire::Bytes full = encoded(300, ok);
  ASSERT_TRUE(envelope::decode(full));
  // The request id takes three bytes; a cut right after it is the only one that leaves a whole Envelope.
  for (std::size_t n = 1; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(envelope::decode(wire::ByteView(full).first(n)).has_value(), n == 3);
  }
}

TEST(EnvelopeDecode, EncodingRoundTrips) {
  v1::Hello hello;
  hello.set_protocol_major(1);
  hello.set_protocol_minor(4);
  hello.set_app_version("1.2.3");
  hello.set_platform("linux");
  hello.set_access_token("tok");
  hello.set_install_id("ສະບາຍດີ");
  hello.set_new_install(true);
  hello.set_install_source("web");
  const wire::Bytes bytes = encoded(7, hello);
  auto back = envelope::decode(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->request_id(), 7u);
  EXPECT_EQ(back->hello().SerializeAsString(), hello.SerializeAsString());
  EXPECT_EQ(envelope::encode_to_vec(*back), bytes);
}

}  // namespace
}  // namespace varno::rendezvous
