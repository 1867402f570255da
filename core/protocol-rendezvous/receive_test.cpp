#include "protocol-rendezvous/receive.h"

#include <gtest/gtest.h>

namespace varno::rendezvous {
namespace {

wire::Bytes raw(std::initializer_list<int> b) {
  wire::Bytes out;
  for (int v : b) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

TEST(ReceiveRule, TableOfServerMessages) {
  enum class Outcome { body, skipped, invalid, refused };
  struct Case {
    const char* name;
    wire::Bytes payload;
    Outcome outcome;
    std::string text;  // of the failure
  };
  const Case cases[] = {
      {"empty payload", {}, Outcome::skipped, ""},
      {"request id only", raw({0x08, 0x09}), Outcome::skipped, ""},
      {"unknown body tag", raw({0x08, 0x03, 0xB2, 0x04, 0x00}), Outcome::skipped, ""},
      {"hello ok", raw({0x08, 0x01, 0x5A, 0x00}), Outcome::body, ""},
      {"field 0", raw({0x00}), Outcome::invalid, "invalid server message"},
      {"field 1 length-delimited", raw({0x0A, 0x00}), Outcome::invalid, "invalid server message"},
      {"body tag as varint", raw({0x5A - 2, 0x00}), Outcome::invalid, "invalid server message"},
      {"string not utf-8", raw({0xC2, 0x02, 0x03, 0x0A, 0x01, 0x80}), Outcome::invalid, "invalid server message"},
      {"garbage", raw({0xFF, 0xFF, 0xFF}), Outcome::invalid, "invalid server message"},
      {"error busy", raw({0x62, 0x02, 0x08, 0x03}), Outcome::refused, "the server refused: Busy"},
      {"error without code", raw({0x62, 0x00}), Outcome::refused, "the server refused: Unspecified"},
      {"error update required", raw({0x62, 0x02, 0x08, 0x07}), Outcome::refused,
       "the server refused: UpdateRequired"},
      {"error code 12", raw({0x62, 0x02, 0x08, 0x0C}), Outcome::refused, "the server refused: Unspecified"},
      {"error code -1", raw({0x62, 0x0B, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
       Outcome::refused, "the server refused: Unspecified"},
      {"error after another body", raw({0x5A, 0x00, 0x62, 0x02, 0x08, 0x01}), Outcome::refused,
       "the server refused: BadRequest"},
      {"body after an error", raw({0x62, 0x02, 0x08, 0x01, 0x5A, 0x00}), Outcome::body, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read_server_message(c.payload);
    switch (c.outcome) {
      case Outcome::body:
        ASSERT_TRUE(r);
        ASSERT_TRUE(r->has_value());
        EXPECT_EQ((*r)->body_case(), v1::Envelope::kHelloOk);
        break;
      case Outcome::skipped:
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->has_value());
        break;
      case Outcome::invalid:
        ASSERT_FALSE(r);
        ASSERT_TRUE(std::holds_alternative<ProtocolFault>(r.error()));
        EXPECT_EQ(text(r.error()), c.text);
        break;
      case Outcome::refused:
        ASSERT_FALSE(r);
        ASSERT_TRUE(std::holds_alternative<ServerRefusal>(r.error()));
        EXPECT_EQ(text(r.error()), c.text);
        break;
    }
  }
}

TEST(ReceiveRule, RefusalKeepsTheCode) {
  auto r = read_server_message(raw({0x62, 0x02, 0x08, 0x05}));
  ASSERT_FALSE(r);
  EXPECT_EQ(std::get<ServerRefusal>(r.error()).code, ServerCode::SignInRequired);
}

TEST(ExpectedReply, OtherBodiesAreAProtocolFault) {
  v1::HelloOk ok;
  ok.set_server_time_ms(1234);
  ok.add_relays()->set_relay_id("r1");
  auto hello_ok = expect_reply<v1::HelloOk>(with_body(ok));
  ASSERT_TRUE(hello_ok);
  EXPECT_EQ(hello_ok->server_time_ms(), 1234);
  ASSERT_EQ(hello_ok->relays_size(), 1);
  EXPECT_EQ(hello_ok->relays(0).relay_id(), "r1");

  struct Case {
    const char* name;
    std::expected<void, ProtocolFault> got;
    const char* text;
  };
  auto check = [](auto r) -> std::expected<void, ProtocolFault> {
    if (!r) return std::unexpected(r.error());
    return {};
  };
  const v1::Envelope join_accepted = with_body(v1::JoinAccepted{});
  const Case cases[] = {
      {"hello answered by join accepted", check(expect_reply<v1::HelloOk>(join_accepted)), "expected HelloOk"},
      {"register answered by nothing", check(expect_reply<v1::ShareRegistered>(v1::Envelope{})),
       "expected ShareRegistered"},
      {"join answered by share registered",
       check(expect_reply<v1::JoinAccepted>(with_body(v1::ShareRegistered{}))), "expected JoinAccepted"},
      {"ask answered by own device asked",
       check(expect_reply<v1::OwnDeviceShared>(with_body(v1::OwnDeviceAsked{}))), "expected OwnDeviceShared"},
      {"join accepted", check(expect_reply<v1::JoinAccepted>(join_accepted)), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.text) {
      EXPECT_TRUE(c.got);
      continue;
    }
    ASSERT_FALSE(c.got);
    EXPECT_EQ(c.got.error().text, c.text);
  }
}

}  // namespace
}  // namespace varno::rendezvous
