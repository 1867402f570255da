#include "access-token/access_token.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "access-token/base64url.h"
#include "access-token/testing/test_signer.h"
#include "command_output.h"

namespace varno::access_token {
namespace {

// Claim members as raw JSON values, kept in order and allowed to repeat.
using Members = std::vector<std::pair<std::string, std::string>>;

std::string json_of(const Members& members) {
  std::string out = "{";
  for (const auto& [name, value] : members) {
    if (out.size() > 1) out += ",";
    out += "\"" + name + "\":" + value;
  }
  return out + "}";
}

Members replaced(Members m, const std::string& name, const std::string& value) {
  for (auto& member : m)
    if (member.first == name) member.second = value;
  return m;
}

Members without(Members m, const std::string& name) {
  std::erase_if(m, [&](const auto& member) { return member.first == name; });
  return m;
}

Members with(Members m, const std::string& name, const std::string& value) {
  m.emplace_back(name, value);
  return m;
}

constexpr std::uint64_t expiry = 1'700'000'000;
constexpr std::uint64_t before_expiry = expiry - 1000;

const Members ticket = {{"iss", R"("varno-account-api")"}, {"aud", R"("varno-unattended")"}, {"sub", R"("user-1")"},
                        {"did", R"("dev-a")"},             {"tgt", R"("dev-b")"},              {"jti", R"("ticket-9")"},
                        {"iat", "1699990000"},             {"exp", "1700000000"}};
const Members staff = {{"iss", R"("varno-account-api")"}, {"aud", R"("varno-staff")"}, {"sub", R"("staff-1")"},
                       {"name", R"("Somchai")"},          {"join", R"("join-7")"},     {"iat", "1699990000"},
                       {"exp", "1700000000"}};
const Members device = {{"iss", R"("varno-account-api")"}, {"aud", R"("varno")"}, {"sub", R"("user-1")"},
                        {"did", R"("dev-b")"},             {"iat", "1699990000"}, {"exp", "1700000000"}};

enum class Kind { ticket, staff, device };

// The error of a result, or none when it holds a value.
template <class T, class E>
std::optional<E> error_of(const std::expected<T, E>& result) {
  return result ? std::nullopt : std::optional(result.error());
}

std::optional<TokenError> outcome(Kind kind, const VerifyingKey& key, std::string_view token, std::uint64_t now) {
  switch (kind) {
    case Kind::ticket: return error_of(verify_ticket(key, token, now));
    case Kind::staff: return error_of(verify_staff_token(key, token, now));
    case Kind::device: return error_of(verify_device_token(key, token, now));
  }
  return TokenError::Malformed;
}

// Replaces the value of the last base64url character so that its unused low bits are no longer zero.
std::string with_leftover_bits(std::string segment) {
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  segment.back() = alphabet[alphabet.find(segment.back()) + 1];
  return segment;
}

class TokenChecks : public ::testing::Test {
 protected:
  TestSigner signer;
  TestSigner stranger;
  VerifyingKey key = signer.public_key();

  std::string with_signature(const std::string& token, std::string_view signature_segment) const {
    return token.substr(0, token.rfind('.') + 1) + std::string(signature_segment);
  }
};

using enum TokenError;

TEST_F(TokenChecks, TableOfTokens) {
  struct Case {
    const char* name;
    Kind kind;
    std::string token;
    std::uint64_t now;
    std::optional<TokenError> error;
  };
  const std::string good = signer.mint(json_of(ticket));
  const std::string good_signature = good.substr(good.rfind('.') + 1);
  const wire::Bytes signature = *decode_base64url(good_signature);
  wire::Bytes flipped = signature;
  flipped[10] ^= 0x01;
  const wire::Bytes short_signature(signature.begin(), signature.end() - 1);
  std::string padded_json = json_of(ticket);
  while (padded_json.size() % 3 != 1) padded_json += " ";
  const std::string payload_segment = encode_base64url(wire::as_bytes(padded_json));
  std::string deep = "[";
  for (int i = 0; i < 20000; ++i) deep += "[";
  for (int i = 0; i <= 20000; ++i) deep += "]";
  const std::string max_u64 = "18446744073709551615";
  std::string trailing_comma = json_of(ticket);
  trailing_comma.insert(trailing_comma.size() - 1, ",");

  const Case cases[] = {
      {"good ticket", Kind::ticket, good, before_expiry, std::nullopt},
      {"good staff proof", Kind::staff, signer.mint(json_of(staff)), before_expiry, std::nullopt},
      {"good device token", Kind::device, signer.mint(json_of(device)), before_expiry, std::nullopt},

      // Times: expiry is the first second of refusal; there is no not-before check.
      {"now one before exp", Kind::ticket, good, expiry - 1, std::nullopt},
      {"now equal to exp", Kind::ticket, good, expiry, Expired},
      {"now long after exp", Kind::ticket, good, expiry + 86400, Expired},
      {"exp 0 at moment 0", Kind::ticket, signer.mint(json_of(replaced(ticket, "exp", "0"))), 0, Expired},
      {"exp at the largest value", Kind::ticket, signer.mint(json_of(replaced(ticket, "exp", max_u64))),
       18446744073709551614u, std::nullopt},
      {"issued in the future", Kind::ticket, signer.mint(json_of(replaced(ticket, "iat", "1800000000"))),
       before_expiry, std::nullopt},
      {"not-before in the future is not a claim", Kind::ticket,
       signer.mint(json_of(with(ticket, "nbf", "1800000000"))), before_expiry, std::nullopt},

      // Issuer and audience, which outrank expiry.
      {"ticket as device token", Kind::device, good, before_expiry, WrongIssuerOrAudience},
      {"expired ticket as device token", Kind::device, good, expiry + 1, WrongIssuerOrAudience},
      {"ticket as staff proof lacks name and join", Kind::staff, good, before_expiry, Malformed},
      {"device token as ticket lacks tgt and jti", Kind::ticket, signer.mint(json_of(device)), before_expiry,
       Malformed},
      {"staff proof as device token", Kind::device,
       signer.mint(json_of(with(staff, "did", R"("dev-b")"))), before_expiry,
       WrongIssuerOrAudience},
      {"audience in other case", Kind::ticket,
       signer.mint(json_of(replaced(ticket, "aud", R"("Varno-Unattended")"))), before_expiry,
       WrongIssuerOrAudience},
      {"audience with a trailing space", Kind::ticket,
       signer.mint(json_of(replaced(ticket, "aud", R"("varno-unattended ")"))), before_expiry,
       WrongIssuerOrAudience},
      {"audience as array", Kind::staff, signer.mint(json_of(replaced(staff, "aud", R"(["varno-staff"])"))),
       before_expiry, Malformed},
      {"wrong issuer", Kind::ticket, signer.mint(json_of(replaced(ticket, "iss", R"("varno-account")"))),
       before_expiry, WrongIssuerOrAudience},
      {"wrong issuer and expired", Kind::ticket, signer.mint(json_of(replaced(ticket, "iss", R"("evil")"))),
       expiry + 1, WrongIssuerOrAudience},
      {"issuer null", Kind::ticket, signer.mint(json_of(replaced(ticket, "iss", "null"))), before_expiry,
       Malformed},

      // Signature, which outranks everything in the payload.
      {"signed with another key", Kind::ticket, stranger.mint(json_of(ticket)), before_expiry, BadSignature},
      {"one signature bit flipped", Kind::ticket, with_signature(good, encode_base64url(flipped)), before_expiry,
       BadSignature},
      {"63-byte signature", Kind::ticket, with_signature(good, encode_base64url(short_signature)), before_expiry,
       BadSignature},
      {"empty signature", Kind::ticket, with_signature(good, ""), before_expiry, BadSignature},
      {"signature with padding", Kind::ticket, with_signature(good, good_signature + "=="), before_expiry,
       Malformed},
      {"signature with leftover bits", Kind::ticket, with_signature(good, with_leftover_bits(good_signature)),
       before_expiry, Malformed},
      {"signature in standard alphabet", Kind::ticket,
       with_signature(good, good_signature.substr(0, 85) + "+"), before_expiry, Malformed},
      {"garbage payload under a foreign signature", Kind::ticket, stranger.mint("not json"), before_expiry,
       BadSignature},
      {"expired payload under a foreign signature", Kind::ticket, stranger.mint(json_of(ticket)), expiry + 1,
       BadSignature},

      // Segments and header.
      {"empty token", Kind::ticket, "", before_expiry, Malformed},
      {"two empty dots", Kind::ticket, "..", before_expiry, Malformed},
      {"two segments", Kind::ticket, good.substr(0, good.rfind('.')), before_expiry, Malformed},
      {"four segments", Kind::ticket, good + ".AAAA", before_expiry, Malformed},
      {"trailing dot", Kind::ticket, good + ".", before_expiry, Malformed},
      {"members in other order", Kind::ticket,
       signer.mint_with_header(encode_base64url(wire::as_bytes(R"({"typ":"JWT","alg":"EdDSA"})")), json_of(ticket)),
       before_expiry, Malformed},
      {"header with white space", Kind::ticket,
       signer.mint_with_header(encode_base64url(wire::as_bytes(R"({"alg": "EdDSA","typ": "JWT"})")), json_of(ticket)),
       before_expiry, Malformed},
      {"header with added member", Kind::ticket,
       signer.mint_with_header(encode_base64url(wire::as_bytes(R"({"alg":"EdDSA","typ":"JWT","kid":"1"})")),
                               json_of(ticket)),
       before_expiry, Malformed},
      {"header alg none", Kind::ticket,
       signer.mint_with_header(encode_base64url(wire::as_bytes(R"({"alg":"none","typ":"JWT"})")), json_of(ticket)),
       before_expiry, Malformed},
      {"empty payload segment", Kind::ticket, signer.mint_raw(""), before_expiry, Malformed},
      {"payload with padding", Kind::ticket, signer.mint_raw(payload_segment + "=="), before_expiry, Malformed},
      {"payload with leftover bits", Kind::ticket, signer.mint_raw(with_leftover_bits(payload_segment)),
       before_expiry, Malformed},
      {"payload canonical", Kind::ticket, signer.mint_raw(payload_segment), before_expiry, std::nullopt},

      // The claim set.
      {"missing iat", Kind::ticket, signer.mint(json_of(without(ticket, "iat"))), before_expiry, Malformed},
      {"missing sub", Kind::device, signer.mint(json_of(without(device, "sub"))), before_expiry, Malformed},
      {"missing jti", Kind::ticket, signer.mint(json_of(without(ticket, "jti"))), before_expiry, Malformed},
      {"exp as string", Kind::ticket, signer.mint(json_of(replaced(ticket, "exp", R"("1700000000")"))),
       before_expiry, Malformed},
      {"exp negative", Kind::ticket, signer.mint(json_of(replaced(ticket, "exp", "-1"))), before_expiry,
       Malformed},
      {"exp minus zero", Kind::ticket, signer.mint(json_of(replaced(ticket, "exp", "-0"))), 0, Malformed},
      {"exp with fraction", Kind::ticket, signer.mint(json_of(replaced(ticket, "exp", "1700000000.0"))),
       before_expiry, Malformed},
      {"exp with exponent", Kind::ticket, signer.mint(json_of(replaced(ticket, "exp", "17e8"))), before_expiry,
       Malformed},
      {"exp above 64 bits", Kind::ticket,
       signer.mint(json_of(replaced(ticket, "exp", "18446744073709551616"))), before_expiry, Malformed},
      {"exp twice", Kind::ticket, signer.mint(json_of(with(ticket, "exp", "1700000000"))), before_expiry,
       Malformed},
      {"iat with fraction", Kind::device, signer.mint(json_of(replaced(device, "iat", "1.5"))), before_expiry,
       Malformed},
      {"sub twice", Kind::device, signer.mint(json_of(with(device, "sub", R"("user-2")"))), before_expiry,
       Malformed},
      {"sub twice, once escaped", Kind::device, signer.mint(json_of(with(device, "\\u0073ub", R"("user-1")"))),
       before_expiry, Malformed},
      {"sub as number", Kind::ticket, signer.mint(json_of(replaced(ticket, "sub", "7"))), before_expiry,
       Malformed},
      {"sub as null", Kind::ticket, signer.mint(json_of(replaced(ticket, "sub", "null"))), before_expiry,
       Malformed},
      {"sub as object", Kind::ticket, signer.mint(json_of(replaced(ticket, "sub", R"({"id":"user-1"})"))),
       before_expiry, Malformed},
      {"name as array", Kind::staff, signer.mint(json_of(replaced(staff, "name", R"(["Somchai"])"))),
       before_expiry, Malformed},
      {"other members skipped", Kind::ticket,
       signer.mint(json_of(with(with(with(with(ticket, "nbf", "-1.5e3"), "scope", R"(["a",{"b":null}])"), "ok",
                                     "true"),
                                "nested", R"({"iss":"x","iss":1})"))),
       before_expiry, std::nullopt},
      {"other members twice", Kind::ticket, signer.mint(json_of(with(with(ticket, "x", "1"), "x", R"("y")"))),
       before_expiry, std::nullopt},
      {"claims of other kinds skipped, even twice", Kind::device,
       signer.mint(json_of(with(with(device, "tgt", "1"), "tgt", "2"))), before_expiry, std::nullopt},
      {"deeply nested skipped member", Kind::ticket, signer.mint(json_of(with(ticket, "deep", deep))),
       before_expiry, std::nullopt},
      {"members in any order", Kind::device, signer.mint(json_of(Members(device.rbegin(), device.rend()))),
       before_expiry, std::nullopt},

      // The JSON text itself.
      {"white space around", Kind::ticket, signer.mint(" \t\r\n" + json_of(ticket) + "\n "), before_expiry,
       std::nullopt},
      {"trailing garbage", Kind::ticket, signer.mint(json_of(ticket) + " x"), before_expiry, Malformed},
      {"second object", Kind::ticket, signer.mint(json_of(ticket) + "{}"), before_expiry, Malformed},
      {"trailing nul", Kind::ticket, signer.mint(json_of(ticket) + std::string(1, '\0')), before_expiry,
       Malformed},
      {"nul then garbage", Kind::ticket, signer.mint(json_of(ticket) + std::string(1, '\0') + "]]"), before_expiry,
       Malformed},
      {"escaped nul in a claim", Kind::ticket, signer.mint(json_of(replaced(ticket, "sub", R"("a\u0000b")"))),
       before_expiry, std::nullopt},
      {"byte order mark", Kind::ticket, signer.mint("\xEF\xBB\xBF" + json_of(ticket)), before_expiry, Malformed},
      {"form feed around", Kind::ticket, signer.mint("\f" + json_of(ticket)), before_expiry, Malformed},
      {"inside an array", Kind::ticket, signer.mint("[" + json_of(ticket) + "]"), before_expiry, Malformed},
      {"a string", Kind::ticket, signer.mint(R"("varno")"), before_expiry, Malformed},
      {"empty object", Kind::ticket, signer.mint("{}"), before_expiry, Malformed},
      {"comment", Kind::ticket, signer.mint("/**/" + json_of(ticket)), before_expiry, Malformed},
      {"trailing comma", Kind::ticket, signer.mint(trailing_comma),
       before_expiry, Malformed},
      {"not utf-8 in a claim", Kind::ticket, signer.mint(json_of(replaced(ticket, "sub", "\"user\xFF\""))),
       before_expiry, Malformed},
      {"overlong utf-8 in a skipped member", Kind::ticket, signer.mint(json_of(with(ticket, "x", "\"\xC0\xAF\""))),
       before_expiry, Malformed},
      {"lone surrogate escape", Kind::ticket, signer.mint(json_of(replaced(ticket, "sub", R"("\ud800")"))),
       before_expiry, Malformed},
      {"raw control character in a string", Kind::ticket,
       signer.mint(json_of(replaced(ticket, "sub", "\"a\tb\""))), before_expiry, Malformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.kind, key, c.token, c.now), c.error);
  }
}

TEST_F(TokenChecks, ReturnsTheClaimsOfEachKind) {
  const auto t = verify_ticket(key, signer.mint(json_of(replaced(ticket, "sub", R"("us\u00e9r \"1\"")"))),
                               before_expiry);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->sub, "us\xC3\xA9r \"1\"");
  EXPECT_EQ(t->did, "dev-a");
  EXPECT_EQ(t->tgt, "dev-b");
  EXPECT_EQ(t->jti, "ticket-9");
  EXPECT_EQ(t->iat, 1699990000u);
  EXPECT_EQ(t->exp, expiry);

  const auto s = verify_staff_token(key, signer.mint(json_of(staff)), before_expiry);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->sub, "staff-1");
  EXPECT_EQ(s->name, "Somchai");
  EXPECT_EQ(s->join, "join-7");
  EXPECT_EQ(s->iat, 1699990000u);
  EXPECT_EQ(s->exp, expiry);

  const auto d = verify_device_token(key, signer.mint(json_of(device)), before_expiry);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->sub, "user-1");
  EXPECT_EQ(d->did, "dev-b");
  EXPECT_EQ(d->iat, 1699990000u);
  EXPECT_EQ(d->exp, expiry);
}

TEST_F(TokenChecks, VerifiedPayloadIsTheSignedBytes) {
  const std::string payload = " {\"anything\": [1, 2]} ";
  EXPECT_EQ(wire::as_text(decode_verified_payload(key, signer.mint(payload)).value_or(wire::Bytes{})), payload);
  // The payload is not read as JSON here, and a signed empty payload segment decodes to nothing.
  EXPECT_EQ(decode_verified_payload(key, signer.mint_raw("")).value_or(wire::Bytes{1}), wire::Bytes{});
}

TEST_F(TokenChecks, KeyThatIsNoCurvePointVerifiesNothing) {
  VerifyingKey not_a_point;
  not_a_point.fill(0xFF);
  EXPECT_EQ(outcome(Kind::ticket, not_a_point, signer.mint(json_of(ticket)), before_expiry), BadSignature);
}

TEST(VerifyingKey, TableOfTexts) {
  const TestSigner signer;
  const std::string text = signer.public_key_text();
  const std::string size_fault = "an Ed25519 public key is 32 bytes";
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"plain", text, true},
      {"surrounding spaces", "  " + text + " ", true},
      {"line break", text + "\r\n", true},
      {"unicode spaces", "\xE3\x80\x80" + text + "\xC2\xA0", true},
      {"padded", text + "=", false},
      {"space inside", text.substr(0, 20) + " " + text.substr(20), false},
      {"leftover bits", with_leftover_bits(text), false},
      {"standard alphabet", "+" + text.substr(1), false},
      {"slash", text.substr(0, 42) + "/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto key = parse_verifying_key(c.text);
    ASSERT_EQ(key.has_value(), c.ok);
    if (key) {
      EXPECT_EQ(*key, signer.public_key());
    } else {
      EXPECT_NE(key.error(), size_fault);
    }
  }
  EXPECT_EQ(error_of(parse_verifying_key(encode_base64url(wire::Bytes(31, 7)))), size_fault);
  EXPECT_EQ(error_of(parse_verifying_key(encode_base64url(wire::Bytes(33, 7)))), size_fault);
  EXPECT_EQ(error_of(parse_verifying_key("")), size_fault);
}

// Tokens minted by python3-cryptography, an independent Ed25519 and base64url implementation.
TEST(IndependentSigner, TokensMintedByPythonVerify) {
  const std::string command = std::string(VARNO_PYTHON) + " " +
                              VARNO_SOURCE_DIR "/server/access-token/testing/mint_token.py " +
                              encode_base64url(wire::as_bytes(json_of(ticket))) + " " +
                              encode_base64url(wire::as_bytes(json_of(device))) + " " +
                              encode_base64url(wire::as_bytes(json_of(staff)));
  const auto minted = test::run_command(command);
  ASSERT_EQ(minted.exit_status, 0) << command;
  const auto& lines = minted.lines;
  ASSERT_GE(lines.size(), 4u);

  const auto key = parse_verifying_key(lines[0]);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(lines[1].substr(0, lines[1].find('.')), good_header);

  const auto t = verify_ticket(*key, lines[1], before_expiry);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->jti, "ticket-9");
  const auto d = verify_device_token(*key, lines[2], before_expiry);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->did, t->tgt);
  EXPECT_EQ(d->sub, t->sub);
  const auto s = verify_staff_token(*key, lines[3], before_expiry);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->name, "Somchai");

  EXPECT_EQ(error_of(verify_ticket(*key, lines[1], expiry)), Expired);
  EXPECT_EQ(error_of(verify_ticket(TestSigner().public_key(), lines[1], before_expiry)), BadSignature);
}

}  // namespace
}  // namespace varno::access_token
