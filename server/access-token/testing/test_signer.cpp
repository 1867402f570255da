#include "access-token/testing/test_signer.h"

#include <stdexcept>

#include "access-token/base64url.h"

namespace varno::access_token {

TestSigner::TestSigner() {
  EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (!raw) throw std::runtime_error("cannot make an Ed25519 key");
  key_.reset(raw, EVP_PKEY_free);
}

VerifyingKey TestSigner::public_key() const {
  VerifyingKey out;
  std::size_t size = out.size();
  if (EVP_PKEY_get_raw_public_key(key_.get(), out.data(), &size) != 1 || size != out.size())
    throw std::runtime_error("cannot read the public key");
  return out;
}

std::string TestSigner::public_key_text() const { return encode_base64url(public_key()); }

wire::Bytes TestSigner::sign(std::string_view message) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  wire::Bytes signature(64);
  std::size_t size = signature.size();
  const auto m = wire::as_bytes(message);
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature.data(), &size, m.data(), m.size()) != 1 || size != 64)
    throw std::runtime_error("cannot sign");
  return signature;
}

std::string TestSigner::mint_with_header(std::string_view header_segment, std::string_view payload_json) const {
  std::string signed_part = std::string(header_segment) + "." + encode_base64url(wire::as_bytes(payload_json));
  return signed_part + "." + encode_base64url(sign(signed_part));
}

std::string TestSigner::mint_raw(std::string_view payload_segment) const {
  std::string signed_part = std::string(good_header) + "." + std::string(payload_segment);
  return signed_part + "." + encode_base64url(sign(signed_part));
}

}  // namespace varno::access_token
