#include "access-token/access_token.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "access-token/base64url.h"
#include "access-token/claims_reader.h"
#include "wire/trim.h"

namespace varno::access_token {
namespace {

constexpr std::string_view header_text = R"({"alg":"EdDSA","typ":"JWT"})";

template <auto Free>
struct FreeWith {
  void operator()(auto* p) const noexcept { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, FreeWith<EVP_PKEY_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, FreeWith<EVP_MD_CTX_free>>;

// Reads the kind's claim set and applies the checks common to every kind.
std::expected<RawClaims, TokenError> verify_kind(const VerifyingKey& key, std::string_view token, std::uint64_t now,
                                                 std::string_view audience, std::initializer_list<Claim> claim_set) {
  auto payload = decode_verified_payload(key, token);
  if (!payload) return std::unexpected(payload.error());
  auto claims = read_claims(*payload, claim_set);
  if (!claims) return std::unexpected(TokenError::Malformed);
  if (claims->iss != issuer || claims->aud != audience) return std::unexpected(TokenError::WrongIssuerOrAudience);
  if (now >= claims->exp) return std::unexpected(TokenError::Expired);
  return std::move(*claims);
}

}  // namespace

bool ed25519_verify(const VerifyingKey& key, wire::ByteView message, wire::ByteView signature) {
  if (signature.size() != 64) return false;
  const PkeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  const MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx) return false;
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

std::expected<VerifyingKey, std::string> parse_verifying_key(std::string_view text) {
  auto bytes = decode_base64url(wire::trim_unicode_space(text));
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  VerifyingKey key;
  if (bytes->size() != key.size()) return std::unexpected("an Ed25519 public key is 32 bytes");
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

std::expected<wire::Bytes, TokenError> decode_verified_payload(const VerifyingKey& key, std::string_view token) {
  const auto first = token.find('.');
  if (first == std::string_view::npos) return std::unexpected(TokenError::Malformed);
  const auto second = token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
    return std::unexpected(TokenError::Malformed);

  // The header is compared in its encoded form, never parsed: only this exact spelling is accepted.
  static const std::string expected_header = encode_base64url(wire::as_bytes(header_text));
  if (token.substr(0, first) != expected_header) return std::unexpected(TokenError::Malformed);

  const auto signature = decode_base64url(token.substr(second + 1));
  if (!signature) return std::unexpected(TokenError::Malformed);
  if (!ed25519_verify(key, wire::as_bytes(token.substr(0, second)), *signature))
    return std::unexpected(TokenError::BadSignature);

  auto payload = decode_base64url(token.substr(first + 1, second - first - 1));
  if (!payload) return std::unexpected(TokenError::Malformed);
  return std::move(*payload);
}

std::expected<TicketClaims, TokenError> verify_ticket(const VerifyingKey& key, std::string_view token,
                                                      std::uint64_t now) {
  using enum Claim;
  auto c = verify_kind(key, token, now, ticket_audience, {iss, aud, sub, did, tgt, jti, iat, exp});
  if (!c) return std::unexpected(c.error());
  return TicketClaims{std::move(c->sub), std::move(c->did), std::move(c->tgt), std::move(c->jti), c->iat, c->exp};
}

std::expected<StaffClaims, TokenError> verify_staff_token(const VerifyingKey& key, std::string_view token,
                                                          std::uint64_t now) {
  using enum Claim;
  auto c = verify_kind(key, token, now, staff_audience, {iss, aud, sub, name, join, iat, exp});
  if (!c) return std::unexpected(c.error());
  return StaffClaims{std::move(c->sub), std::move(c->name), std::move(c->join), c->iat, c->exp};
}

std::expected<DeviceClaims, TokenError> verify_device_token(const VerifyingKey& key, std::string_view token,
                                                            std::uint64_t now) {
  using enum Claim;
  auto c = verify_kind(key, token, now, device_audience, {iss, aud, sub, did, iat, exp});
  if (!c) return std::unexpected(c.error());
  return DeviceClaims{std::move(c->sub), std::move(c->did), c->iat, c->exp};
}

}  // namespace varno::access_token
