#pragma once
// An update key made by the test, and installers signed with it.
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

#include "wire/base64.h"
#include "wire/bytes.h"
#include "wire/hex.h"

namespace varno::update::test {

inline std::string sha256_hex(wire::ByteView bytes) {
  unsigned char digest[32];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr);
  return wire::to_hex(wire::ByteView(digest, n));
}

// `content` with the maker's stamp after it, naming `version` (the stamp's own signature is not what the
// update check looks at: it is left zero).
inline std::string stamped(std::string content, std::string_view version) {
  const std::string info = "FileVersion=" + std::string(version) + "\nFileDescription=VarNo Setup\n";
  content += info;
  for (int i = 0; i < 4; ++i) content += static_cast<char>(info.size() >> (8 * i));
  content += "VARNOSIG";
  content += std::string(64, '\0');
  return content;
}

class SigningKey {
 public:
  SigningKey() {
    EVP_PKEY* key = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    EVP_PKEY_CTX_free);
    EVP_PKEY_keygen_init(ctx.get());
    EVP_PKEY_keygen(ctx.get(), &key);
    key_.reset(key);
  }

  // Standard base64 of the public key, as the update key setting holds it.
  std::string public_text() const {
    unsigned char raw[32];
    std::size_t n = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_.get(), raw, &n);
    return wire::encode_base64(wire::ByteView(raw, n));
  }

  std::string sign(wire::ByteView message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
    unsigned char signature[64];
    std::size_t n = sizeof signature;
    EVP_DigestSign(ctx.get(), signature, &n, message.data(), message.size());
    return wire::encode_base64(wire::ByteView(signature, n));
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, EVP_PKEY_free};
};

}  // namespace varno::update::test
