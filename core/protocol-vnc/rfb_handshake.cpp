#include "protocol-vnc/rfb_handshake.h"

#include <openssl/bn.h>
#include <openssl/des.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "wire/utf8.h"

namespace varno::vnc {
namespace {

constexpr std::size_t min_apple_key_bytes = 128;
constexpr std::size_t max_apple_key_bytes = 512;

// A decimal number of at most 32 bits with an optional leading "+".
std::optional<std::uint32_t> parse_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFF'FFFF) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

bool offers(wire::ByteView offered, std::uint8_t type) { return std::ranges::find(offered, type) != offered.end(); }

std::uint8_t reverse_bits(std::uint8_t b) {
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<std::uint8_t>(r | ((b >> i) & 1) << (7 - i));
  return r;
}

template <auto Free>
struct FreeWith {
  void operator()(auto* p) const noexcept { Free(p); }
};
using BigNumber = std::unique_ptr<BIGNUM, FreeWith<BN_clear_free>>;
using BigContext = std::unique_ptr<BN_CTX, FreeWith<BN_CTX_free>>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, FreeWith<EVP_CIPHER_CTX_free>>;

BigNumber to_big(wire::ByteView bytes) {
  return BigNumber(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

std::unexpected<VncError> apple_range() { return protocol_fail("Apple sign-in parameters out of range"); }

// Copies at most 63 bytes of the text and a zero byte into a 64-byte field; the rest keeps its random bytes.
void copy_terminated(std::string_view text, std::uint8_t* field) {
  const std::size_t n = std::min<std::size_t>(text.size(), 63);
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

}  // namespace

VncResult<int> parse_version_line(wire::ByteView line) {
  const std::string_view text = wire::as_text(line);
  if (line.size() != 12 || !wire::is_utf8(line) || !text.starts_with("RFB ") || !text.ends_with('\n'))
    return vnc_fail(VncErrorKind::NotVnc, "not a VNC server");
  const std::string_view version = text.substr(4, text.size() - 5);
  const std::size_t dot = version.find('.');
  if (dot == std::string_view::npos) return vnc_fail(VncErrorKind::NotVnc, "not a VNC server");
  const auto major = parse_number(version.substr(0, dot));
  const auto minor = parse_number(version.substr(dot + 1));
  if (!major || !minor) return vnc_fail(VncErrorKind::NotVnc, "not a VNC server");
  if (*major != 3 || *minor < 3) return vnc_fail(VncErrorKind::UnsupportedVersion, "unsupported RFB version");
  return *minor >= 8 ? 8 : *minor == 7 ? 7 : 3;
}

wire::Bytes version_answer(int minor) {
  const std::string line = "RFB 003.00" + std::to_string(minor) + "\n";
  return wire::Bytes(line.begin(), line.end());
}

VncResult<std::uint8_t> choose_security(wire::ByteView offered, const Credentials& c) {
  if (!c.user.empty() && offers(offered, security_apple)) return security_apple;
  if (!c.password.empty() && offers(offered, security_vnc)) return security_vnc;
  for (std::uint8_t type : {security_none, security_vnc, security_apple})
    if (offers(offered, type)) return type;
  std::string list;
  for (std::uint8_t type : offered) list += (list.empty() ? "" : ", ") + std::to_string(type);
  return vnc_fail(VncErrorKind::UnsupportedSecurity, "security types offered: " + list);
}

wire::Bytes vnc_auth_response(std::string_view password, wire::ByteView challenge) {
  DES_cblock key{};
  for (std::size_t i = 0; i < 8 && i < password.size(); ++i)
    key[i] = reverse_bits(static_cast<std::uint8_t>(password[i]));
  wire::Bytes out(16);
  // The single-DES block cipher is only in OpenSSL's low-level interface; its providers leave it out.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  DES_key_schedule schedule;
  DES_set_key_unchecked(&key, &schedule);
  for (std::size_t block = 0; block < 2 && block * 8 + 8 <= challenge.size(); ++block) {
    DES_cblock in, result;
    std::memcpy(in, challenge.data() + block * 8, 8);
    DES_ecb_encrypt(&in, &result, &schedule, DES_ENCRYPT);
    std::memcpy(out.data() + block * 8, result, 8);
  }
  OPENSSL_cleanse(&schedule, sizeof schedule);
#pragma GCC diagnostic pop
  OPENSSL_cleanse(key, sizeof key);
  return out;
}

VncResult<void> check_apple_parameters(const AppleParameters& a) {
  const std::size_t n = a.modulus.size();
  if (a.generator < 2 || n < min_apple_key_bytes || n > max_apple_key_bytes || a.server_key.size() != n)
    return apple_range();
  const BigNumber p = to_big(a.modulus), y = to_big(a.server_key);
  const BigNumber top(BN_dup(p.get()));
  if (!p || !y || !top || !BN_sub_word(top.get(), 2)) return apple_range();
  // 2 <= Y <= p - 2: Y of 0, 1 or p - 1 would fix the shared secret whatever the client's key.
  if (BN_cmp(y.get(), top.get()) > 0 || BN_is_zero(y.get()) || BN_is_one(y.get())) return apple_range();
  return {};
}

VncResult<wire::Bytes> apple_sign_in_response(const AppleParameters& a, std::string_view user,
                                              std::string_view password, const RandomFill& random) {
  if (auto ok = check_apple_parameters(a); !ok) return std::unexpected(ok.error());
  const std::size_t n = a.modulus.size();
  wire::Bytes x_bytes(n);
  if (!random(x_bytes)) return protocol_fail("no system randomness");

  const BigContext ctx(BN_CTX_new());
  const BigNumber p = to_big(a.modulus), y = to_big(a.server_key), x = to_big(x_bytes);
  const BigNumber g(BN_new()), client_key(BN_new()), secret(BN_new());
  OPENSSL_cleanse(x_bytes.data(), x_bytes.size());
  if (!ctx || !p || !y || !x || !g || !client_key || !secret || !BN_set_word(g.get(), a.generator) ||
      !BN_mod_exp(client_key.get(), g.get(), x.get(), p.get(), ctx.get()) ||
      !BN_mod_exp(secret.get(), y.get(), x.get(), p.get(), ctx.get()))
    return protocol_fail("Apple sign-in computation failed");

  wire::Bytes secret_bytes(n);
  wire::Bytes out(128 + n);
  std::array<std::uint8_t, 16> key{};
  unsigned key_length = 0;
  if (BN_bn2binpad(secret.get(), secret_bytes.data(), static_cast<int>(n)) < 0 ||
      BN_bn2binpad(client_key.get(), out.data() + 128, static_cast<int>(n)) < 0 ||
      !EVP_Digest(secret_bytes.data(), n, key.data(), &key_length, EVP_md5(), nullptr))
    return protocol_fail("Apple sign-in computation failed");
  OPENSSL_cleanse(secret_bytes.data(), secret_bytes.size());

  std::array<std::uint8_t, 128> block{};
  if (!random(block)) return protocol_fail("no system randomness");
  copy_terminated(user, block.data());
  copy_terminated(password, block.data() + 64);

  const CipherContext cipher(EVP_CIPHER_CTX_new());
  int written = 0;
  const bool encrypted = cipher && EVP_EncryptInit_ex(cipher.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr) &&
                         EVP_CIPHER_CTX_set_padding(cipher.get(), 0) &&
                         EVP_EncryptUpdate(cipher.get(), out.data(), &written, block.data(), 128) && written == 128;
  OPENSSL_cleanse(block.data(), block.size());
  OPENSSL_cleanse(key.data(), key.size());
  if (!encrypted) return protocol_fail("Apple sign-in computation failed");
  return out;
}

}  // namespace varno::vnc
