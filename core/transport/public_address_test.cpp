#include "transport/public_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>

#include "relay_udp.h"
#include "transport/loopback_udp_socket.h"
#include "transport/local_candidate.h"

namespace varno::transport {
namespace {

using namespace std::chrono_literals;
using fixture::RelayUdp;
using fixture::RelayUdpOptions;
using Reply = RelayUdpOptions::Reply;

UdpAddress relay_of(const RelayUdp& relay) { return *parse_socket_address(relay.address()); }

TEST(SocketAddress, TextForms) {
  struct Case {
    const char* text;
    bool ok;
  };
  for (const Case& c :
       {Case{"1.2.3.4:5000", true}, Case{"[2001:db8::1]:5000", true}, Case{"127.0.0.1:0", true}, Case{"1.2.3.4", false},
        Case{"[::1]", false}, Case{"::1:80", false}, Case{"1.2.3.4:65536", false}, Case{"1.2.3.4:x", false},
        Case{"host:80", false}, Case{"[fe80::1%eth0]:80", false}, Case{"", false}}) {
    SCOPED_TRACE(c.text);
    const auto address = parse_socket_address(c.text);
    ASSERT_EQ(address.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(to_text(*address), c.text);
    }
  }
}

TEST(PublicAddressQuery, AnswersWithTheAddressTheRelaySaw) {
  RelayUdp relay;
  const auto socket = test::loopback_udp_socket();
  const auto result = reflexive_address(socket.get(), relay_of(relay), wire::as_bytes("ticket-1"));
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_EQ(*result, *local_address_of(socket.get()));
  EXPECT_EQ(relay.tickets(), std::vector<std::string>{"ticket-1"});
}

TEST(PublicAddressQuery, ThirdRequestAnsweredTakesAboutOneSecond) {
  RelayUdp relay({.answer_from = 3, .text = {}});
  const auto socket = test::loopback_udp_socket();
  const auto start = std::chrono::steady_clock::now();
  const auto result = reflexive_address(socket.get(), relay_of(relay), wire::as_bytes("t"));
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_EQ(relay.requests(), 3);
  EXPECT_GE(took, 950ms);
  EXPECT_LT(took, 2500ms);
}

TEST(PublicAddressQuery, FailuresAndIgnoredReplies) {
  struct Case {
    const char* name;
    RelayUdpOptions options;
    wire::IoErrorKind kind;
    int requests;
  };
  const Case cases[] = {
      {"garbage text", {.reply = Reply::text, .text = "garbage"}, wire::IoErrorKind::InvalidData, 1},
      {"not utf-8", {.reply = Reply::text, .text = "\xff\xfe:80"}, wire::IoErrorKind::InvalidData, 1},
      {"ipv6 without port", {.reply = Reply::text, .text = "[::1]"}, wire::IoErrorKind::InvalidData, 1},
      {"silence", {.reply = Reply::silence, .text = {}}, wire::IoErrorKind::TimedOut, 6},
      {"reply from another port", {.reply = Reply::from_other_port, .text = {}}, wire::IoErrorKind::TimedOut, 6},
      {"reply of another type", {.reply = Reply::wrong_type, .text = {}}, wire::IoErrorKind::TimedOut, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RelayUdp relay(c.options);
    const auto socket = test::loopback_udp_socket();
    const auto result = reflexive_address(socket.get(), relay_of(relay), wire::as_bytes("t"), {.attempt_wait = 50ms});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, c.kind);
    EXPECT_EQ(relay.requests(), c.requests);
  }
}

TEST(OpenMediaSocket, BindsQueriesAndFindsNoSeparateLocalCandidateOnLoopback) {
  RelayUdp relay;
  auto media = open_media_socket(relay.address(), wire::Bytes{7, 8, 9});
  ASSERT_TRUE(media);
  EXPECT_EQ(media->relay, relay_of(relay));
  EXPECT_EQ(media->public_address.port(), local_address_of(media->socket.get())->port());
  // The relay sees the loopback address, which is also the route's local address: nothing more to announce.
  EXPECT_FALSE(media->local_candidate);
  EXPECT_EQ(relay.tickets(), std::vector<std::string>{"\x07\x08\x09"});
}

TEST(OpenMediaSocket, QueriesTheFirstIpv4AddressOfAName) {
  RelayUdp relay;  // a name goes through the resolver, and of its addresses the first IPv4 one is asked
  const auto media = open_media_socket("localhost:" + std::to_string(relay.port()), {});
  ASSERT_TRUE(media);
  EXPECT_EQ(media->relay, relay_of(relay));
}

TEST(OpenMediaSocket, GivesNothingWithoutAnIpv4RelayOrAnswer) {
  RelayUdp silent({.reply = Reply::silence, .text = {}});
  EXPECT_FALSE(open_media_socket("[::1]:" + std::to_string(silent.port()), {}));
  EXPECT_FALSE(open_media_socket(silent.address(), {}, {.attempts = 2, .attempt_wait = 20ms}));
}

TEST(LocalCandidate, NoneWhenEqualToThePublicAddressElseTheRouteAddressWithTheSocketPort) {
  const auto socket = test::loopback_udp_socket();
  const auto own = *local_address_of(socket.get());
  const UdpAddress relay = *parse_socket_address("127.0.0.1:9");
  EXPECT_FALSE(local_candidate(socket.get(), relay, own));
  const auto candidate = local_candidate(socket.get(), relay, *parse_socket_address("203.0.113.7:4000"));
  ASSERT_TRUE(candidate);
  EXPECT_EQ(*candidate, own);
}

}  // namespace
}  // namespace varno::transport
