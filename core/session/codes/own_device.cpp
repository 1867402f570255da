#include "session/codes/own_device.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "session/codes/hex_text.h"
#include "wire/fail_fast.h"

namespace varno::session::inline codes::own_device {
namespace {

void start_sodium() {
  if (sodium_init() < 0) wire::fail_fast("libsodium failed to start");
}

PublicKey public_of(const secure::Key32& private_key) {
  PublicKey out{};
  // Only fails for an all-zero result, which a clamped scalar times the base point never gives.
  (void)crypto_scalarmult_curve25519_base(out.data(), private_key.data());
  return out;
}

struct FreeKdf {
  void operator()(EVP_KDF* kdf) const noexcept { EVP_KDF_free(kdf); }
  void operator()(EVP_KDF_CTX* ctx) const noexcept { EVP_KDF_CTX_free(ctx); }
};

// HKDF with SHA-256 (extract, then expand to out.size() bytes); false when the expansion refuses the length.
bool hkdf_sha256(wire::ByteView key_material, wire::ByteView salt, wire::ByteView info, std::span<std::uint8_t> out) {
  std::unique_ptr<EVP_KDF, FreeKdf> kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr));
  if (!kdf) return false;
  std::unique_ptr<EVP_KDF_CTX, FreeKdf> ctx(EVP_KDF_CTX_new(kdf.get()));
  if (!ctx) return false;
  char digest[] = "SHA256";
  auto octets = [](const char* key, wire::ByteView bytes) {
    return OSSL_PARAM_construct_octet_string(key, const_cast<std::uint8_t*>(bytes.data()), bytes.size());
  };
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      octets(OSSL_KDF_PARAM_KEY, key_material),
      octets(OSSL_KDF_PARAM_SALT, salt),
      octets(OSSL_KDF_PARAM_INFO, info),
      OSSL_PARAM_construct_end(),
  };
  return EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) == 1;
}

}  // namespace

SessionResult<DeviceKey> new_key(const RandomSource& source) {
  start_sodium();
  DeviceKey key;
  if (auto got = draw_random(key.private_key.bytes, source); !got) return std::unexpected(std::move(got.error()));
  key.public_key = public_of(key.private_key);
  return key;
}

SessionResult<PublicKey> public_key(wire::ByteView private_key) {
  if (private_key.size() != 32) return std::unexpected(SessionError::protocol("a device key is 32 bytes"));
  start_sodium();
  const secure::Key32 own(private_key.first<32>());
  return public_of(own);
}

SessionResult<std::string> derive_secret(std::span<const std::uint8_t, 64> input, Role role,
                                         wire::ByteView session_id) {
  start_sodium();
  // Both working copies are wiped when they go out of scope, on every path.
  const secure::Key32 own_private(input.first<32>());
  const auto other_public = input.last<32>();
  const PublicKey own_public = public_of(own_private);

  secure::Key32 shared;
  const int multiplied = crypto_scalarmult_curve25519(shared.data(), own_private.data(), other_public.data());
  if (multiplied != 0 || sodium_is_zero(shared.data(), shared.bytes.size()) == 1) {
    return std::unexpected(SessionError::protocol("the other device's key is not usable"));
  }

  // The sharer's public key always comes first, so both sides build the same bytes.
  const wire::ByteView sharer_public = role == Role::sharer ? wire::ByteView(own_public) : wire::ByteView(other_public);
  const wire::ByteView viewer_public = role == Role::sharer ? wire::ByteView(other_public) : wire::ByteView(own_public);
  wire::Bytes info;
  info.reserve(label.size() + 64 + session_id.size());
  info.insert(info.end(), label.begin(), label.end());
  info.insert(info.end(), sharer_public.begin(), sharer_public.end());
  info.insert(info.end(), viewer_public.begin(), viewer_public.end());
  info.insert(info.end(), session_id.begin(), session_id.end());

  secure::Key32 derived;
  if (!hkdf_sha256(shared.view(), wire::as_bytes(label), info, derived.bytes)) {
    return std::unexpected(SessionError::protocol("HKDF output length"));
  }
  std::string secret;
  wire::push_hex(derived.view(), secret);
  return secret;
}

}  // namespace varno::session::codes::own_device
