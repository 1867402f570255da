#include "protocol-vnc/rfb_handshake.h"

#include <gtest/gtest.h>

#include "command_output.h"
#include "hex.h"

namespace varno::vnc {
namespace {

wire::Bytes line(std::string_view text) { return wire::Bytes(text.begin(), text.end()); }

TEST(RfbHandshake, VersionLines) {
  struct Case {
    std::string_view line;
    VncResult<int> minor;
  };
  const auto not_vnc = vnc_fail(VncErrorKind::NotVnc, "not a VNC server");
  const auto unsupported = vnc_fail(VncErrorKind::UnsupportedVersion, "unsupported RFB version");
  const Case cases[] = {
      {"RFB 003.008\n", 8}, {"RFB 003.889\n", 8}, {"RFB 003.007\n", 7}, {"RFB 003.005\n", 3},
      {"RFB 003.003\n", 3}, {"RFB +03.+08\n", 8}, {"RFB 004.000\n", unsupported}, {"RFB 003.002\n", unsupported},
      {"HTTP/1.1 200", not_vnc}, {"RFB 003.008 ", not_vnc}, {"RFB 003x008\n", not_vnc}, {"RFB +.0008\n\n", not_vnc},
      {"RFB 0-3.008\n", not_vnc}, {"RFB \xC3\x28" "3.008\n", not_vnc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parse_version_line(line(c.line)), c.minor);
  }
  EXPECT_EQ(version_answer(3), line("RFB 003.003\n"));
  EXPECT_EQ(version_answer(8), line("RFB 003.008\n"));
}

TEST(RfbHandshake, SecurityChoice) {
  struct Case {
    const char* name;
    wire::Bytes offered;
    Credentials credentials;
    std::optional<std::uint8_t> chosen;  // none: unsupported
  };
  const Case cases[] = {
      {"user and password prefer Apple", {2, 30}, {"me", "pw"}, 30},
      {"password only", {2, 30}, {"", "pw"}, 2},
      {"nothing given, none offered", {1, 2}, {}, 1},
      {"nothing given, only VNC", {2}, {}, 2},
      {"nothing given, only Apple", {30}, {}, 30},
      {"user without Apple offered", {1, 2}, {"me", ""}, 1},
      {"unknown types", {5, 16}, {"me", "pw"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto chosen = choose_security(c.offered, c.credentials);
    if (c.chosen)
      EXPECT_EQ(chosen, *c.chosen);
    else
      EXPECT_EQ(chosen.error().kind, VncErrorKind::UnsupportedSecurity);
  }
}

TEST(RfbHandshake, VncPasswordResponseMatchesAnIndependentDes) {
  const wire::Bytes challenge = varno::test::from_hex("00112233445566778899aabbccddeeff");
  for (std::string password : {"secret", "Passw0rd", "Passw0rdX", "\xC3\xA9t\xC3\xA9"}) {
    SCOPED_TRACE(password);
    const auto out = varno::test::run_command(
        std::string(VARNO_PYTHON) + " -c \"import sys; from Cryptodome.Cipher import DES; "
        "k = bytes(int(f'{b:08b}'[::-1], 2) for b in (bytes.fromhex(sys.argv[1]) + bytes(8))[:8]); "
        "print(DES.new(k, DES.MODE_ECB).encrypt(bytes.fromhex(sys.argv[2])).hex())\" " +
        varno::test::to_hex(wire::as_bytes(password)) + " " + varno::test::to_hex(challenge));
    ASSERT_EQ(out.exit_status, 0);
    EXPECT_EQ(varno::test::to_hex(vnc_auth_response(password, challenge)), out.lines.at(0));
  }
  // Only the first eight bytes count.
  EXPECT_EQ(vnc_auth_response("Passw0rd", challenge), vnc_auth_response("Passw0rdX", challenge));
}

TEST(RfbHandshake, AppleParametersThatProtectNothingAreRefused) {
  wire::Bytes p(128, 0xFF);  // 2^1024 - 1: its size is what matters here
  wire::Bytes y(128, 0);
  y.back() = 5;
  auto number = [](std::size_t n, std::uint8_t last, std::uint8_t fill = 0) {
    wire::Bytes b(n, fill);
    b.back() = last;
    return b;
  };
  wire::Bytes p_minus_1 = p;
  p_minus_1.back() = 0xFE;
  wire::Bytes p_minus_2 = p;
  p_minus_2.back() = 0xFD;
  struct Case {
    const char* name;
    AppleParameters a;
    bool allowed;
  };
  const Case cases[] = {
      {"ordinary", {2, p, y}, true},
      {"generator 0", {0, p, y}, false},
      {"generator 1", {1, p, y}, false},
      {"modulus of 127 bytes", {2, wire::Bytes(127, 0xFF), number(127, 5)}, false},
      {"key of 513 bytes", {2, wire::Bytes(513, 0xFF), number(513, 5)}, false},
      {"key 0", {2, p, number(128, 0)}, false},
      {"key 1", {2, p, number(128, 1)}, false},
      {"key 2", {2, p, number(128, 2)}, true},
      {"key p - 2", {2, p, p_minus_2}, true},
      {"key p - 1", {2, p, p_minus_1}, false},
      {"key p", {2, p, p}, false},
      {"modulus 1", {2, number(128, 1), number(128, 1)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = check_apple_parameters(c.a);
    EXPECT_EQ(r.has_value(), c.allowed);
    if (!c.allowed) {
      EXPECT_EQ(r.error(), (VncError{VncErrorKind::Protocol, "Apple sign-in parameters out of range"}));
    }
  }
  EXPECT_EQ(apple_sign_in_response({1, p, y}, "u", "p", wire::secure_random).error().kind, VncErrorKind::Protocol);
  EXPECT_EQ(apple_sign_in_response({2, p, y}, "u", "p", [](std::span<std::uint8_t>) { return false; }).error().text,
            "no system randomness");
}

}  // namespace
}  // namespace varno::vnc
