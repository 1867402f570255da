#include "transport/web_socket_url.h"

#include <gtest/gtest.h>

namespace varno::transport {
namespace {

TEST(WebSocketUrl, Parts) {
  struct Case {
    const char* url;
    bool tls;
    const char* host;
    std::uint16_t port;
    const char* target;
  };
  for (const auto& c : {Case{"wss://relay.example.com/link", true, "relay.example.com", 443, "/link"},
                        Case{"WSS://relay.example.com:8443", true, "relay.example.com", 8443, "/"},
                        Case{"wss://[2001:db8::1]:9/a?b=c#frag", true, "2001:db8::1", 9, "/a?b=c"},
                        Case{"wss://relay.example.com?x=1", true, "relay.example.com", 443, "/?x=1"},
                        Case{"ws://127.0.0.1:5000/", false, "127.0.0.1", 5000, "/"},
                        Case{"ws://127.8.9.10/", false, "127.8.9.10", 80, "/"},
                        Case{"ws://localhost:81/r", false, "localhost", 81, "/r"},
                        Case{"ws://[::1]:82", false, "::1", 82, "/"}}) {
    SCOPED_TRACE(c.url);
    auto url = parse_web_socket_url(c.url);
    ASSERT_TRUE(url.has_value()) << url.error().text;
    EXPECT_EQ(url->tls, c.tls);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->target, c.target);
  }
}

TEST(WebSocketUrl, Refused) {
  for (const char* url : {"relay.example.com", "https://relay.example.com/", "ws://relay.example.com/",
                          "ws://10.0.0.1/", "ws://[::2]/", "ws://128.0.0.1/", "wss://", "wss://:443/",
                          "wss://host:0/", "wss://host:65536/", "wss://host:12a/", "wss://user@host/",
                          "wss://[::1/"}) {
    SCOPED_TRACE(url);
    auto parsed = parse_web_socket_url(url);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().kind, wire::IoErrorKind::InvalidInput);
  }
}

}  // namespace
}  // namespace varno::transport
