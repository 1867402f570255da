#include "access-token/claims_reader.h"

#include <array>
#include <bitset>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "wire/fail_fast.h"

namespace varno::access_token {
namespace {

using nlohmann::json;

constexpr std::array<std::pair<std::string_view, Claim>, 10> claim_names = {{
    {"iss", Claim::iss},
    {"aud", Claim::aud},
    {"sub", Claim::sub},
    {"did", Claim::did},
    {"tgt", Claim::tgt},
    {"jti", Claim::jti},
    {"name", Claim::name},
    {"join", Claim::join},
    {"iat", Claim::iat},
    {"exp", Claim::exp},
}};

bool is_time(Claim c) { return c == Claim::iat || c == Claim::exp; }

std::string& text_of(RawClaims& claims, Claim c) {
  switch (c) {
    case Claim::iss: return claims.iss;
    case Claim::aud: return claims.aud;
    case Claim::sub: return claims.sub;
    case Claim::did: return claims.did;
    case Claim::tgt: return claims.tgt;
    case Claim::jti: return claims.jti;
    case Claim::name: return claims.name;
    case Claim::join: return claims.join;
    case Claim::iat:
    case Claim::exp: break;
  }
  varno::wire::fail_fast("a time claim has no text");
}

// Follows the parser's events without building a document, so it sees every member, duplicates included
// (a document keeps only one of them), and a deeply nested skipped value costs no recursion.
class ClaimsHandler {
 public:
  explicit ClaimsHandler(std::initializer_list<Claim> wanted) {
    for (Claim c : wanted) wanted_.set(std::to_underlying(c));
  }

  [[nodiscard]] bool all_seen() const { return seen_ == wanted_; }
  [[nodiscard]] RawClaims take() { return std::move(claims_); }

  bool start_object(std::size_t) {
    if (depth_ != 0 && !skipped_value()) return false;
    ++depth_;
    return true;
  }
  bool end_object() {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) {
    if (!skipped_value()) return false;
    ++depth_;
    return true;
  }
  bool end_array() {
    --depth_;
    return true;
  }

  bool key(json::string_t& name) {
    if (depth_ != 1) return true;
    pending_.reset();
    for (const auto& [claim_name, claim] : claim_names) {
      if (name != claim_name || !wanted_.test(std::to_underlying(claim))) continue;
      if (seen_.test(std::to_underlying(claim))) return false;
      seen_.set(std::to_underlying(claim));
      pending_ = claim;
    }
    return true;
  }

  bool string(json::string_t& value) {
    if (is_pending_text()) {
      text_of(claims_, *std::exchange(pending_, std::nullopt)) = std::move(value);
      return true;
    }
    return skipped_value();
  }
  bool number_unsigned(json::number_unsigned_t value) {
    if (is_pending_time()) {
      (*std::exchange(pending_, std::nullopt) == Claim::iat ? claims_.iat : claims_.exp) = value;
      return true;
    }
    return skipped_value();
  }
  // The parser reports a non-negative integer without a sign as unsigned, so these are never a time.
  bool number_integer(json::number_integer_t) { return skipped_value(); }
  bool number_float(json::number_float_t, const json::string_t&) { return skipped_value(); }
  bool boolean(bool) { return skipped_value(); }
  bool null() { return skipped_value(); }
  bool binary(json::binary_t&) { return false; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  [[nodiscard]] bool is_pending_text() const { return depth_ == 1 && pending_ && !is_time(*pending_); }
  [[nodiscard]] bool is_pending_time() const { return depth_ == 1 && pending_ && is_time(*pending_); }

  // A value that is not what a claim needs: fine inside a skipped member, a fault at the top or as a claim.
  [[nodiscard]] bool skipped_value() const { return depth_ > 1 || (depth_ == 1 && !pending_); }

  std::bitset<claim_names.size()> wanted_;
  std::bitset<claim_names.size()> seen_;
  std::optional<Claim> pending_;
  std::size_t depth_ = 0;
  RawClaims claims_;
};

}  // namespace

std::optional<RawClaims> read_claims(wire::ByteView payload, std::initializer_list<Claim> wanted) {
  const std::string_view text = wire::as_text(payload);
  // The parser would skip a byte order mark, and it takes a NUL byte for the end of the input; JSON allows
  // neither (a NUL inside a string must be escaped).
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) return std::nullopt;
  ClaimsHandler handler(wanted);
  if (!json::sax_parse(text.begin(), text.end(), &handler, json::input_format_t::json, true, false)) return std::nullopt;
  if (!handler.all_seen()) return std::nullopt;
  return handler.take();
}

}  // namespace varno::access_token
