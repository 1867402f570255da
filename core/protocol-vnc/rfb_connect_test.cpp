#include "protocol-vnc/rfb_connect.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <cstdio>
#include <future>
#include <thread>

#include "client_messages.h"
#include "command_output.h"
#include "hex.h"
#include "rfb_server_start.h"
#include "scripted_peer.h"

namespace varno::vnc {
namespace {

namespace net = boost::asio;
using net::ip::tcp;

wire::Bytes text(std::string_view s) { return wire::Bytes(s.begin(), s.end()); }
wire::Bytes u32(std::uint32_t v) {
  wire::Bytes out;
  wire::append_be(out, v);
  return out;
}

// Runs the client's handshake on a thread of its own against a port.
class Client {
 public:
  Client(std::uint16_t port, Credentials credentials, RandomFill random = wire::secure_random) {
    result_ = net::co_spawn(ctx_, run(port, std::move(credentials), std::move(random)), net::use_future);
    thread_ = std::thread([this] { ctx_.run(); });
  }
  ~Client() {
    ctx_.stop();
    thread_.join();
  }
  VncResult<RfbSession> result() { return result_.get(); }

 private:
  static net::awaitable<VncResult<RfbSession>> run(std::uint16_t port, Credentials c, RandomFill random) {
    auto socket = std::make_shared<tcp::socket>(co_await net::this_coro::executor);
    co_await socket->async_connect({net::ip::address_v4::loopback(), port}, net::use_awaitable);
    co_return co_await rfb_connect(socket, std::move(c), std::move(random));
  }

  net::io_context ctx_;
  std::future<VncResult<RfbSession>> result_;
  std::thread thread_;
};

// The bytes a client sends after ServerInit.
wire::Bytes setup_messages() {
  wire::Bytes out = set_pixel_format_message();
  const wire::Bytes e = set_encodings_message();
  out.insert(out.end(), e.begin(), e.end());
  return out;
}

TEST(RfbConnect, HandshakesAtEachVersion) {
  struct Case {
    const char* name;
    std::string server_version;
    std::string answer;
    wire::Bytes security;           // what the server sends for the security negotiation
    std::optional<wire::Bytes> choice;  // the type byte the client must send (3.7 and 3.8)
    bool security_result;     // whether the server sends (and the client reads) SecurityResult
  };
  const Case cases[] = {
      {"3.3 none", "RFB 003.003\n", "RFB 003.003\n", u32(1), std::nullopt, false},
      {"3.5 is spoken as 3.3", "RFB 003.005\n", "RFB 003.003\n", u32(1), std::nullopt, false},
      {"3.7 none", "RFB 003.007\n", "RFB 003.007\n", {1, 1}, wire::Bytes{1}, false},
      {"3.8 none", "RFB 003.008\n", "RFB 003.008\n", {2, 1, 2}, wire::Bytes{1}, true},
      {"3.889 is spoken as 3.8", "RFB 003.889\n", "RFB 003.008\n", {1, 1}, wire::Bytes{1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    varno::test::ScriptedPeer server;
    Client client(server.port(), {});
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(server.write(text(c.server_version)));
    EXPECT_EQ(server.read(12), text(c.answer));
    ASSERT_TRUE(server.write(c.security));
    if (c.choice) {
      EXPECT_EQ(server.read(1), *c.choice);
    }
    if (c.security_result) {
      ASSERT_TRUE(server.write(u32(0)));
    }
    EXPECT_EQ(server.read(1), wire::Bytes{1});  // shared
    ASSERT_TRUE(server.write(varno::test::rfb_server_init(1024, 768, "desk\xFF")));
    EXPECT_EQ(server.read(44), setup_messages());
    auto session = client.result();
    ASSERT_TRUE(session) << session.error().text;
    EXPECT_EQ(session->name, "desk\xEF\xBF\xBD");
    EXPECT_EQ(session->screen_size->load(), pack_size(1024, 768));
    EXPECT_EQ(session->client->reader().framebuffer().width(), 1024);
  }
}

TEST(RfbConnect, FailuresOfTheExchange) {
  struct Case {
    const char* name;
    std::string version;
    wire::Bytes security;
    Credentials credentials;
    VncErrorKind kind;
    std::optional<wire::Bytes> expect_sent;  // a byte the client must still send (the chosen type)
  };
  const Case cases[] = {
      {"3.3 refusal with reason", "RFB 003.003\n", {0, 0, 0, 0, 0, 0, 0, 2, 'n', 'o'}, {}, VncErrorKind::SignInRefused,
       std::nullopt},
      {"3.3 unknown type", "RFB 003.003\n", u32(5), {}, VncErrorKind::UnsupportedSecurity, std::nullopt},
      {"3.8 empty type list", "RFB 003.008\n", {0, 0, 0, 0, 1, 'x'}, {}, VncErrorKind::SignInRefused, std::nullopt},
      {"3.8 unknown types", "RFB 003.008\n", {2, 5, 16}, {}, VncErrorKind::UnsupportedSecurity, std::nullopt},
      {"3.8 password missing", "RFB 003.008\n", {1, 2}, {}, VncErrorKind::PasswordRequired, wire::Bytes{2}},
      {"3.8 user name missing", "RFB 003.008\n", {1, 30}, {"", "pw"}, VncErrorKind::UsernameRequired, wire::Bytes{30}},
      {"4.0", "RFB 004.000\n", {}, {}, VncErrorKind::UnsupportedVersion, std::nullopt},
      {"a web server", "HTTP/1.1 200", {}, {}, VncErrorKind::NotVnc, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    varno::test::ScriptedPeer server;
    Client client(server.port(), c.credentials);
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(server.write(text(c.version)));
    if (c.kind != VncErrorKind::UnsupportedVersion && c.kind != VncErrorKind::NotVnc) {
      ASSERT_TRUE(server.read(12));
      ASSERT_TRUE(server.write(c.security));
    }
    if (c.expect_sent) {
      EXPECT_EQ(server.read(1), *c.expect_sent);
    }
    auto session = client.result();
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().kind, c.kind) << session.error().text;
  }
}

TEST(RfbConnect, SecurityResultsAndServerInitLimits) {
  struct Case {
    const char* name;
    std::string version;
    wire::Bytes result;  // after the VNC password response
    wire::Bytes init;    // ServerInit, when the sign-in succeeds
    VncResult<void> outcome;
  };
  const wire::Bytes long_reason{0, 0, 0, 1, 0, 1, 0, 1};  // result 1, then a reason of 65537 bytes
  const wire::Bytes reason{0, 0, 0, 1, 0, 0, 0, 3, 'b', 'a', 'd'};
  const auto refused = [](std::string t) { return vnc_fail(VncErrorKind::SignInRefused, std::move(t)); };
  const auto range = protocol_fail("screen size out of range");
  const Case cases[] = {
      {"3.7 wrong password", "RFB 003.007\n", u32(1), {}, refused("wrong password")},
      {"3.8 refusal reason", "RFB 003.008\n", reason, {}, refused("bad")},
      {"3.8 reason too long", "RFB 003.008\n", long_reason, {}, protocol_fail("text too long")},
      {"16384 x 2025", "RFB 003.008\n", u32(0), varno::test::rfb_server_init(16384, 2025, ""), {}},
      {"16384 x 2026", "RFB 003.008\n", u32(0), varno::test::rfb_server_init(16384, 2026, ""), range},
      {"0 x 768", "RFB 003.008\n", u32(0), varno::test::rfb_server_init(0, 768, ""), range},
      {"16385 x 1", "RFB 003.008\n", u32(0), varno::test::rfb_server_init(16385, 1, ""), range},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    varno::test::ScriptedPeer server;
    Client client(server.port(), {"", "Passw0rdX"});
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(server.write(text(c.version)));
    ASSERT_TRUE(server.read(12));
    ASSERT_TRUE(server.write(wire::Bytes{1, 2}));
    EXPECT_EQ(server.read(1), wire::Bytes{2});
    const wire::Bytes challenge(16, 0x5A);
    ASSERT_TRUE(server.write(challenge));
    EXPECT_EQ(server.read(16), vnc_auth_response("Passw0rd", challenge));
    ASSERT_TRUE(server.write(c.result));
    if (!c.init.empty()) {
      EXPECT_EQ(server.read(1), wire::Bytes{1});
      ASSERT_TRUE(server.write(c.init));
    }
    auto session = client.result();
    EXPECT_EQ(session.has_value(), c.outcome.has_value());
    if (!session && !c.outcome) {
      EXPECT_EQ(session.error(), c.outcome.error());
    }
  }
}

TEST(RfbConnect, ServerClosingBeforeItsVersionIsANetworkFailure) {
  varno::test::ScriptedPeer server;
  Client client(server.port(), {});
  ASSERT_TRUE(server.accept());
  ASSERT_TRUE(server.write(text("RFB 003")));
  server.close();
  EXPECT_EQ(client.result().error().kind, VncErrorKind::Io);
}

// Fixed "random" bytes: the first draw is the private key, the second the credential block's padding.
struct FixedRandom {
  wire::Bytes x, pad;
  int draws = 0;
  bool operator()(std::span<std::uint8_t> out) {
    const wire::Bytes& from = draws++ == 0 ? x : pad;
    if (from.size() != out.size()) return false;
    std::copy(from.begin(), from.end(), out.begin());
    return true;
  }
};

TEST(AppleSignIn, AgainstAnIndependentServer) {
  struct Case {
    const char* name;
    std::string user, password;
    bool fixed_random;
    std::string sent_user;  // what the server must decrypt
  };
  const std::string seventy(70, 'u');
  const Case cases[] = {
      {"known answer", "alice", "s3cret \xC3\xA9", true, "alice"},
      {"system randomness", "bob", "hunter2", false, "bob"},
      {"user name of 70 bytes", seventy, "pw", false, seventy.substr(0, 63)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixedRandom fixed{wire::Bytes(128), wire::Bytes(128)};
    for (std::size_t i = 0; i < 128; ++i) {
      fixed.x[i] = static_cast<std::uint8_t>(i * 37 + 11);
      fixed.pad[i] = static_cast<std::uint8_t>(255 - i);
    }
    const std::string command = std::string(VARNO_PYTHON) + " " + VARNO_SOURCE_DIR +
                                "/core/protocol-vnc/testing/apple_sign_in_server.py " + c.user + " '" +
                                c.password + "' " +
                                (c.fixed_random ? varno::test::to_hex(fixed.x) + " " + varno::test::to_hex(fixed.pad) : "- -");
    FILE* peer = ::popen(command.c_str(), "r");
    ASSERT_NE(peer, nullptr);
    char line[256];
    ASSERT_NE(std::fgets(line, sizeof line, peer), nullptr);
    const auto port = static_cast<std::uint16_t>(std::stoi(line));
    {
      Client client(port, {c.user, c.password},
                    c.fixed_random ? RandomFill(std::ref(fixed)) : RandomFill(wire::secure_random));
      auto session = client.result();
      ASSERT_TRUE(session) << session.error().text;
      EXPECT_EQ(session->name, "mac");
    }
    std::vector<std::string> lines;
    while (std::fgets(line, sizeof line, peer)) lines.emplace_back(line, std::strcspn(line, "\n"));
    EXPECT_EQ(::pclose(peer), 0);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "user " + varno::test::to_hex(wire::as_bytes(c.sent_user)));
    EXPECT_EQ(lines[1], "password " + varno::test::to_hex(wire::as_bytes(c.password)));
    if (c.fixed_random) {
      EXPECT_EQ(lines.at(2), "known-answer match");
    }
  }
}

}  // namespace
}  // namespace varno::vnc
