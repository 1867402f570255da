#include "protocol-share/secure/noise_crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "wire/fail_fast.h"

namespace varno::noise {
namespace {


template <auto Free>
struct FreeWith {
  void operator()(auto* p) const noexcept { Free(p); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, FreeWith<EVP_MD_CTX_free>>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, FreeWith<EVP_CIPHER_CTX_free>>;
using Pkey = std::unique_ptr<EVP_PKEY, FreeWith<EVP_PKEY_free>>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, FreeWith<EVP_PKEY_CTX_free>>;

// Fetched once: an explicit fetch spares every hash and cipher call the provider look-up, and the fetched
// objects are immutable, so all threads share them.
const EVP_MD* blake2s_md() {
  static EVP_MD* const md = [] {
    EVP_MD* m = EVP_MD_fetch(nullptr, "BLAKE2S-256", nullptr);
    if (!m) wire::fail_fast("OpenSSL has no BLAKE2S-256");
    return m;
  }();
  return md;
}

const EVP_CIPHER* chacha20_poly1305() {
  static EVP_CIPHER* const cipher = [] {
    EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    if (!c) wire::fail_fast("OpenSSL has no ChaCha20-Poly1305");
    return c;
  }();
  return cipher;
}

constexpr std::size_t blake2s_block = 64;

// Hashing in memory cannot fail short of running out of memory, which ends the process anyway.
class Blake2s {
 public:
  Blake2s() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex2(ctx_.get(), blake2s_md(), nullptr) != 1) wire::fail_fast("BLAKE2s init failed");
  }
  void update(wire::ByteView data) {
    if (EVP_DigestUpdate(ctx_.get(), data.data(), data.size()) != 1) wire::fail_fast("BLAKE2s update failed");
  }
  void finish(std::uint8_t* out) {
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), out, &len) != 1 || len != hash_len) wire::fail_fast("BLAKE2s final failed");
  }

 private:
  MdCtx ctx_;
};

// HMAC-BLAKE2s over the concatenated parts; every key here is a 32-byte chaining or temporary key.
secure::Key32 hmac(const secure::Key32& key, std::span<const wire::ByteView> parts) {
  secure::Secret<blake2s_block> pad;
  for (std::size_t i = 0; i < hash_len; ++i) pad.bytes[i] = key.bytes[i] ^ 0x36;
  for (std::size_t i = hash_len; i < blake2s_block; ++i) pad.bytes[i] = 0x36;
  secure::Key32 inner;
  Blake2s in;
  in.update(pad.bytes);
  for (wire::ByteView p : parts) in.update(p);
  in.finish(inner.data());

  for (auto& b : pad.bytes) b ^= 0x36 ^ 0x5c;
  secure::Key32 out;
  Blake2s outer;
  outer.update(pad.bytes);
  outer.update(inner.bytes);
  outer.finish(out.data());
  return out;
}

void nonce_bytes(std::uint64_t nonce, std::uint8_t (&iv)[12]) {
  for (int i = 0; i < 4; ++i) iv[i] = 0;
  for (int i = 0; i < 8; ++i) iv[4 + i] = static_cast<std::uint8_t>(nonce >> (8 * i));
}

}  // namespace

Hash blake2s(std::span<const wire::ByteView> parts) {
  Hash out{};
  Blake2s h;
  for (wire::ByteView p : parts) h.update(p);
  h.finish(out.data());
  return out;
}

std::array<secure::Key32, 2> hkdf2(const secure::Key32& chaining_key, wire::ByteView input_key_material) {
  const wire::ByteView ikm[] = {input_key_material};
  const secure::Key32 temp = hmac(chaining_key, ikm);
  const std::uint8_t one = 1, two = 2;
  const wire::ByteView first[] = {{&one, 1}};
  secure::Key32 out1 = hmac(temp, first);
  const wire::ByteView second[] = {out1.bytes, {&two, 1}};
  secure::Key32 out2 = hmac(temp, second);
  return {out1, out2};
}

std::array<secure::Key32, 3> hkdf3(const secure::Key32& chaining_key, wire::ByteView input_key_material) {
  const wire::ByteView ikm[] = {input_key_material};
  const secure::Key32 temp = hmac(chaining_key, ikm);
  const std::uint8_t one = 1, two = 2, three = 3;
  const wire::ByteView first[] = {{&one, 1}};
  secure::Key32 out1 = hmac(temp, first);
  const wire::ByteView second[] = {out1.bytes, {&two, 1}};
  secure::Key32 out2 = hmac(temp, second);
  const wire::ByteView third[] = {out2.bytes, {&three, 1}};
  secure::Key32 out3 = hmac(temp, third);
  return {out1, out2, out3};
}

std::expected<KeyPair, NoiseError> x25519_key_pair(const secure::Key32& private_key) {
  Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, private_key.data(), dh_len));
  if (!key) return std::unexpected(NoiseError::KeyAgreementFailed);
  KeyPair pair{private_key, {}};
  std::size_t len = dh_len;
  if (EVP_PKEY_get_raw_public_key(key.get(), pair.public_key.data(), &len) != 1 || len != dh_len) {
    return std::unexpected(NoiseError::KeyAgreementFailed);
  }
  return pair;
}

std::expected<KeyPair, NoiseError> x25519_generate() {
  secure::Key32 private_key;
  if (RAND_priv_bytes(private_key.data(), dh_len) != 1) return std::unexpected(NoiseError::KeyAgreementFailed);
  return x25519_key_pair(private_key);
}

std::expected<secure::Key32, NoiseError> x25519(const secure::Key32& private_key, const PublicKey& peer) {
  Pkey own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, private_key.data(), dh_len));
  Pkey other(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer.data(), dh_len));
  if (!own || !other) return std::unexpected(NoiseError::KeyAgreementFailed);
  PkeyCtx ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
  secure::Key32 shared;
  std::size_t len = dh_len;
  // OpenSSL refuses an all-zero result, which only a low-order public key produces.
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), other.get()) != 1 ||
      EVP_PKEY_derive(ctx.get(), shared.data(), &len) != 1 || len != dh_len) {
    return std::unexpected(NoiseError::KeyAgreementFailed);
  }
  return shared;
}

std::expected<void, NoiseError> ChaChaPoly::seal(std::uint64_t nonce, wire::ByteView ad,
                                                 std::span<std::uint8_t> message) const {
  if (nonce == UINT64_MAX) return std::unexpected(NoiseError::ReservedNonce);
  if (message.size() < tag_len) return std::unexpected(NoiseError::BufferTooSmall);
  const std::size_t total = message.size() - tag_len;
  std::uint8_t* out = message.data();

  std::uint8_t iv[12];
  nonce_bytes(nonce, iv);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  if (!ctx || EVP_EncryptInit_ex2(ctx.get(), chacha20_poly1305(), key_.data(), iv, nullptr) != 1) {
    return std::unexpected(NoiseError::CipherFailed);
  }
  if (!ad.empty() && EVP_EncryptUpdate(ctx.get(), nullptr, &len, ad.data(), static_cast<int>(ad.size())) != 1) {
    return std::unexpected(NoiseError::CipherFailed);
  }
  if (total > 0 && (EVP_EncryptUpdate(ctx.get(), out, &len, out, static_cast<int>(total)) != 1 ||
                    static_cast<std::size_t>(len) != total)) {
    return std::unexpected(NoiseError::CipherFailed);
  }
  if (EVP_EncryptFinal_ex(ctx.get(), out + total, &len) != 1 || len != 0 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, tag_len, out + total) != 1) {
    return std::unexpected(NoiseError::CipherFailed);
  }
  return {};
}

std::expected<void, NoiseError> ChaChaPoly::open(std::uint64_t nonce, wire::ByteView ad, wire::ByteView ciphertext,
                                                 std::span<std::uint8_t> out) const {
  if (nonce == UINT64_MAX) return std::unexpected(NoiseError::ReservedNonce);
  if (ciphertext.size() < tag_len) return std::unexpected(NoiseError::MessageTooShort);
  const std::size_t body = ciphertext.size() - tag_len;
  if (out.size() != body) return std::unexpected(NoiseError::BufferTooSmall);

  std::uint8_t iv[12];
  nonce_bytes(nonce, iv);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  if (!ctx || EVP_DecryptInit_ex2(ctx.get(), chacha20_poly1305(), key_.data(), iv, nullptr) != 1) {
    return std::unexpected(NoiseError::CipherFailed);
  }
  if (!ad.empty() && EVP_DecryptUpdate(ctx.get(), nullptr, &len, ad.data(), static_cast<int>(ad.size())) != 1) {
    return std::unexpected(NoiseError::CipherFailed);
  }
  if (body > 0 && (EVP_DecryptUpdate(ctx.get(), out.data(), &len, ciphertext.data(), static_cast<int>(body)) != 1 ||
                   static_cast<std::size_t>(len) != body)) {
    return std::unexpected(NoiseError::CipherFailed);
  }
  auto* tag = const_cast<std::uint8_t*>(ciphertext.data() + body);
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, tag_len, tag) != 1) {
    return std::unexpected(NoiseError::CipherFailed);
  }
  std::uint8_t rest[16];
  if (EVP_DecryptFinal_ex(ctx.get(), rest, &len) != 1) return std::unexpected(NoiseError::DecryptFailed);
  return {};
}

}  // namespace varno::noise
