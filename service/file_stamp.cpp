#include "file_stamp.h"

#include <charconv>
#include <functional>

#include "access-token/access_token.h"

namespace varno::service {
namespace {

constexpr std::size_t signature_size = 64;
constexpr std::size_t tail_size = 4 + stamp_mark.size() + signature_size;

std::optional<std::uint16_t> number(std::string_view text) {
  std::uint16_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// "a.b.c" or "a.b.c.d", each part a 16-bit number.
std::optional<FileVersion> parse_version(std::string_view text) {
  std::uint16_t parts[4] = {};
  int count = 0;
  for (;;) {
    const auto dot = text.find('.');
    if (count == 4) return std::nullopt;
    auto n = number(text.substr(0, dot));
    if (!n) return std::nullopt;
    parts[count++] = *n;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (count < 3) return std::nullopt;
  return FileVersion{parts[0], parts[1], parts[2]};
}

}  // namespace

bool stamp_signed_by(ByteView file, const ReleaseKey& key) {
  if (file.size() < tail_size) return false;
  const auto signed_part = file.first(file.size() - signature_size);
  return access_token::ed25519_verify(key, signed_part, file.last(signature_size));
}

std::optional<StampInfo> read_stamp(ByteView file) {
  if (file.size() < tail_size) return std::nullopt;
  const auto tail = file.last(tail_size);
  if (as_text(tail.subspan(4, stamp_mark.size())) != stamp_mark) return std::nullopt;
  const std::uint64_t info_size = std::uint64_t{tail[0]} | std::uint64_t{tail[1]} << 8 | std::uint64_t{tail[2]} << 16 |
                                  std::uint64_t{tail[3]} << 24;
  if (info_size > file.size() - tail_size) return std::nullopt;
  std::string_view info = as_text(file.subspan(file.size() - tail_size - info_size, info_size));
  std::optional<FileVersion> version;
  std::optional<std::string> description;
  while (!info.empty()) {
    const auto end = info.find('\n');
    const auto line = info.substr(0, end);
    info.remove_prefix(end == std::string_view::npos ? info.size() : end + 1);
    if (line.starts_with("FileVersion=")) version = parse_version(line.substr(12));
    if (line.starts_with("FileDescription=")) {
      auto d = line.substr(16);
      while (!d.empty() && (d.back() == ' ' || d.back() == '\0')) d.remove_suffix(1);
      description = std::string(d);
    }
  }
  if (!version || !description) return std::nullopt;
  return StampInfo{*version, std::move(*description)};
}

Bytes with_stamp(ByteView content, std::string_view info, const std::function<Bytes(ByteView)>& sign) {
  Bytes out(content.begin(), content.end());
  out.insert(out.end(), info.begin(), info.end());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(info.size() >> (8 * i)));
  out.insert(out.end(), stamp_mark.begin(), stamp_mark.end());
  const Bytes signature = sign(out);
  out.insert(out.end(), signature.begin(), signature.end());
  return out;
}

}  // namespace varno::service
