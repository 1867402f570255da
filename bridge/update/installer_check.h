#pragma once
// Whether a downloaded installer is the one the update feed announced and was signed with the update key, and
// which version it installs.
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "wire/bytes.h"
#include "wire/maker_stamp.h"

namespace varno::update {

enum class InstallerCheck : std::uint8_t { ok, bad_key, unreadable, wrong_size, wrong_digest, bad_signature };

// The update key as built in: standard base64 of a 32-byte Ed25519 public key (a build setting).
[[nodiscard]] std::string_view built_in_update_key();

// The update key in use: VARNO_UPDATE_KEY when set and not empty, else the built-in key.
[[nodiscard]] std::string update_key_setting();

using Version = wire::StampVersion;

// The file's bytes as read for the check.
struct CheckedInstaller {
  InstallerCheck check = InstallerCheck::unreadable;
  wire::Bytes bytes;  // the whole file when it could be read
};

// In this order, stopping at the first failure: the key decodes to 32 bytes; the file can be read (a regular file
// of at most the max_installer_bytes the service takes); its length is `size`; its SHA-256 in hexadecimal equals `sha256` with its
// letters made small (nothing trimmed); `signature` is base64 of a valid Ed25519 signature of the whole file.
[[nodiscard]] CheckedInstaller check_installer(std::string_view key, const std::filesystem::path& path,
                                               std::uint64_t size, std::string_view sha256,
                                               std::string_view signature);

// The same checks on bytes already read (the service checks what it received this way).
[[nodiscard]] InstallerCheck check_installer_bytes(std::string_view key, wire::ByteView file, std::uint64_t size,
                                                   std::string_view sha256, std::string_view signature);

// The version an installer installs, from the maker's stamp at its end (the same stamp the service reads):
//   content | info text | u32 info length (little-endian) | "VARNOSIG" | 64-byte signature
// where the info text's line "FileVersion=a.b.c" or "FileVersion=a.b.c.d" names it (the fourth number is not
// used). None without a stamp or with a malformed version.
[[nodiscard]] std::optional<Version> installer_version(wire::ByteView file);

// Whether `version` is greater than the one `text` names ("1.0.4"); false when the text is not three unsigned
// 16-bit numbers.
[[nodiscard]] bool version_is_newer(Version version, std::string_view text);

}  // namespace varno::update
