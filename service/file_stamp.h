#pragma once
// The maker's stamp at the end of the main program and of its installers: the file's version and description,
// and an Ed25519 signature of everything before it by the release key.
//
//   content | info text | u32 info length (little-endian) | "VARNOSIG" | 64-byte signature
//
// The info text holds "FileVersion=a.b.c.d" and "FileDescription=..." lines. The signature is found by its place
// alone, so it is checked before any of the file is read as a stamp.
#include <compare>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "service_settings.h"
#include "wire/bytes.h"

namespace varno::service {

inline constexpr std::string_view stamp_mark = "VARNOSIG";

struct FileVersion {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t patch = 0;  // the fourth number is not compared

  auto operator<=>(const FileVersion&) const = default;
};

struct StampInfo {
  FileVersion version;
  std::string description;  // trailing blanks and NULs removed
};

// Whether the file ends in a release-key signature of all its bytes before the signature.
[[nodiscard]] bool stamp_signed_by(ByteView file, const ReleaseKey& key);

// The version and description of the stamp; none when the file has no readable stamp.
[[nodiscard]] std::optional<StampInfo> read_stamp(ByteView file);

// Appends info and the signature that sign gives for everything before it (the build's and the tests' side).
[[nodiscard]] Bytes with_stamp(ByteView content, std::string_view info, const std::function<Bytes(ByteView)>& sign);

}  // namespace varno::service
