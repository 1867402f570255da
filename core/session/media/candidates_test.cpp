// Which of the other side's addresses are worth a connection attempt, what this side announces, and the
// length prefix that the viewer's video task takes off a buffer.
#include "session/media/candidates.h"

#include <gtest/gtest.h>

#include "session/media/length_prefix.h"
#include "session/media/media_step.h"

namespace varno::session::media {
namespace {

std::vector<std::string> texts_of(const std::vector<transport::UdpAddress>& addresses) {
  std::vector<std::string> texts;
  for (const auto& address : addresses) texts.push_back(transport::to_text(address));
  return texts;
}

TEST(ParseCandidates, KeepsOnlyAddressesWorthTrying) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"texts after the fourth are never looked at",
       {"1.2.3.4:5", "x", "0.0.0.0:7", "224.0.0.1:9", "5.6.7.8:9", "9.9.9.9:9"},
       {"1.2.3.4:5"}},
      {"broadcast", {"255.255.255.255:80"}, {}},
      {"port 0", {"1.2.3.4:0"}, {}},
      {"unspecified IPv6", {"[::]:80"}, {}},
      {"IPv6 multicast", {"[ff02::1]:80"}, {}},
      {"last multicast block", {"239.255.255.255:80"}, {}},
      {"just above multicast", {"240.0.0.1:80"}, {"240.0.0.1:80"}},
      {"loopback", {"127.0.0.1:80"}, {"127.0.0.1:80"}},
      {"private", {"10.0.0.1:80"}, {"10.0.0.1:80"}},
      {"link-local IPv6", {"[fe80::1]:80"}, {"[fe80::1]:80"}},
      {"a repeat", {"1.2.3.4:5", "1.2.3.4:5"}, {"1.2.3.4:5"}},
      {"same address, other port", {"1.2.3.4:5", "1.2.3.4:6"}, {"1.2.3.4:5", "1.2.3.4:6"}},
      {"host names and scopes are no addresses", {"relay.example:5", "[fe80::1%eth0]:5", "1.2.3.4"}, {}},
      {"order is kept", {"[2001:db8::1]:5000", "192.168.1.2:4000"}, {"[2001:db8::1]:5000", "192.168.1.2:4000"}},
      {"none", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(texts_of(parse_candidates(c.texts)), c.kept);
  }
}

TEST(LocalCandidates, PublicFirstThenTheHostAddressWhenItDiffers) {
  const auto public_address = *transport::parse_socket_address("203.0.113.7:4000");
  const auto host = *transport::parse_socket_address("192.168.1.20:4000");
  EXPECT_EQ(local_candidates(public_address, host),
            (std::vector<std::string>{"203.0.113.7:4000", "192.168.1.20:4000"}));
  EXPECT_EQ(local_candidates(public_address, std::nullopt), std::vector<std::string>{"203.0.113.7:4000"});
  EXPECT_EQ(local_candidates(public_address, public_address), std::vector<std::string>{"203.0.113.7:4000"});
}

TEST(RelayAddress, IsTheGrantsWebSocketUrlOrNoPath) {
  v1::SessionGrant grant;
  EXPECT_EQ(relay_address(grant), std::unexpected(SessionError::no_path()));
  grant.mutable_relay()->set_wss_url("wss://relay.example/link");
  EXPECT_EQ(relay_address(grant), "wss://relay.example/link");
}

TEST(SplitLengthPrefix, TakesTheBigEndianNumberOffTheFront) {
  struct Case {
    const char* name;
    wire::Bytes buffer;
    std::optional<std::uint32_t> value;
    wire::Bytes rest;
  };
  const Case cases[] = {
      {"empty", {}, std::nullopt, {}},
      {"three bytes", {0x00, 0x00, 0x01}, std::nullopt, {}},
      {"256 and one byte", {0x00, 0x00, 0x01, 0x00, 0x41}, 256, {0x41}},
      {"exactly four bytes", {0xde, 0xad, 0xbe, 0xef}, 0xdeadbeef, {}},
      {"largest number", {0xff, 0xff, 0xff, 0xff, 0x01, 0x02}, 0xffffffff, {0x01, 0x02}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto split = split_length_prefix(c.buffer);
    ASSERT_EQ(split.has_value(), c.value.has_value());
    if (!split) continue;
    EXPECT_EQ(split->value, *c.value);
    EXPECT_EQ(split->rest, c.rest);
  }
}

}  // namespace
}  // namespace varno::session::media
