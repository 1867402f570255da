#include "update/installer_check.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>

#include "varno/platform/local_pipes.h"
#include "wire/base64.h"
#include "wire/hex.h"

namespace varno::update {
namespace {

template <auto Free>
struct FreeWith {
  void operator()(auto* p) const noexcept { Free(p); }
};
using PublicKey = std::unique_ptr<EVP_PKEY, FreeWith<EVP_PKEY_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, FreeWith<EVP_MD_CTX_free>>;

std::optional<wire::Bytes> update_key(std::string_view key) {
  auto bytes = wire::decode_base64(key);
  if (!bytes || bytes->size() != 32) return std::nullopt;
  return bytes;
}

std::string sha256_hex(wire::ByteView bytes) {
  std::uint8_t digest[32];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return wire::to_hex(wire::ByteView(digest, length));
}

bool signature_holds(wire::ByteView key, wire::ByteView signature, wire::ByteView message) {
  PublicKey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  DigestContext ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

// The whole of a regular file; a FIFO or device is never opened for reading (it could block or never end).
std::optional<wire::Bytes> read_regular_file(const std::filesystem::path& path, std::uint64_t limit) {
  if (path.empty()) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<wire::Bytes> out;
  struct stat s {};
  if (::fstat(fd, &s) == 0 && S_ISREG(s.st_mode) && static_cast<std::uint64_t>(s.st_size) <= limit) {
    wire::Bytes bytes(static_cast<std::size_t>(s.st_size));
    std::size_t done = 0;
    bool failed = false;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed = true;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    // A file that grew since fstat is not the one measured.
    std::uint8_t more = 0;
    if (!failed && ::read(fd, &more, 1) == 0) out = std::move(bytes);
  }
  ::close(fd);
  return out;
}

std::optional<std::uint16_t> parse_u16(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint16_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

std::string_view built_in_update_key() { return VARNO_UPDATE_KEY; }

std::string update_key_setting() {
  const char* key = std::getenv("VARNO_UPDATE_KEY");
  if (key != nullptr && key[0] != '\0') return key;
  return std::string(built_in_update_key());
}

InstallerCheck check_installer_bytes(std::string_view key, wire::ByteView file, std::uint64_t size,
                                     std::string_view sha256, std::string_view signature) {
  const auto key_bytes = update_key(key);
  if (!key_bytes) return InstallerCheck::bad_key;
  if (file.size() != size) return InstallerCheck::wrong_size;
  std::string expected(sha256);
  std::ranges::transform(expected, expected.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  if (sha256_hex(file) != expected) return InstallerCheck::wrong_digest;
  const auto signature_bytes = wire::decode_base64(signature);
  if (!signature_bytes || !signature_holds(*key_bytes, *signature_bytes, file)) return InstallerCheck::bad_signature;
  return InstallerCheck::ok;
}

CheckedInstaller check_installer(std::string_view key, const std::filesystem::path& path, std::uint64_t size,
                                 std::string_view sha256, std::string_view signature) {
  if (!update_key(key)) return {InstallerCheck::bad_key, {}};
  auto bytes = read_regular_file(path, platform::max_installer_bytes);
  if (!bytes) {
    // A file too large to be an installer is readable, just not the one announced.
    struct stat s {};
    const bool too_large = !path.empty() && ::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode) &&
                           static_cast<std::uint64_t>(s.st_size) > platform::max_installer_bytes;
    return {too_large ? InstallerCheck::wrong_size : InstallerCheck::unreadable, {}};
  }
  const InstallerCheck check = check_installer_bytes(key, *bytes, size, sha256, signature);
  return {check, std::move(*bytes)};
}

std::optional<Version> installer_version(wire::ByteView file) {
  const auto info = wire::stamp_info(file);
  if (!info) return std::nullopt;
  const auto named = wire::stamp_field(*info, "FileVersion");
  if (!named) return std::nullopt;
  return wire::parse_stamp_version(*named);
}

bool version_is_newer(Version version, std::string_view text) {
  const auto first = text.find('.');
  if (first == std::string_view::npos) return false;
  const auto second = text.find('.', first + 1);
  if (second == std::string_view::npos) return false;
  const auto third = text.find('.', second + 1);
  const auto major = parse_u16(text.substr(0, first));
  const auto minor = parse_u16(text.substr(first + 1, second - first - 1));
  const auto patch = parse_u16(text.substr(second + 1, third == std::string_view::npos ? third : third - second - 1));
  if (!major || !minor || !patch) return false;
  return version > Version{*major, *minor, *patch};
}

}  // namespace varno::update
