#pragma once
// The maker's stamp at the end of the main program and of its installers: the file's version and description,
// and an Ed25519 signature of everything before it by the release key.
//
//   content | info text | u32 info length (little-endian) | "VARNOSIG" | 64-byte signature
//
// The info text holds "FileVersion=a.b.c.d" and "FileDescription=..." lines. The signature is found by its place
// alone, so a reader checks it before it reads any of the file as a stamp.
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

#include "wire/bytes.h"

namespace varno::wire {

inline constexpr std::string_view stamp_mark = "VARNOSIG";
inline constexpr std::size_t stamp_signature_size = 64;
inline constexpr std::size_t stamp_tail_size = 4 + stamp_mark.size() + stamp_signature_size;

struct StampVersion {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t patch = 0;  // the fourth number is not compared

  auto operator<=>(const StampVersion&) const = default;
};

// The stamp's info text; none when the file does not end in a stamp.
[[nodiscard]] std::optional<std::string_view> stamp_info(ByteView file);

// The value of the info text's last line "NAME=value"; none when no line names it.
[[nodiscard]] std::optional<std::string_view> stamp_field(std::string_view info, std::string_view name);

// "a.b.c" or "a.b.c.d", each part a 16-bit decimal number.
[[nodiscard]] std::optional<StampVersion> parse_stamp_version(std::string_view text);

}  // namespace varno::wire
