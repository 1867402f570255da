#include "wire/maker_stamp.h"

#include <charconv>

namespace varno::wire {
namespace {

std::optional<std::uint16_t> number(std::string_view text) {
  std::uint16_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::string_view> stamp_info(ByteView file) {
  if (file.size() < stamp_tail_size) return std::nullopt;
  const auto tail = file.last(stamp_tail_size);
  if (as_text(tail.subspan(4, stamp_mark.size())) != stamp_mark) return std::nullopt;
  const std::uint64_t info_size = std::uint64_t{tail[0]} | std::uint64_t{tail[1]} << 8 | std::uint64_t{tail[2]} << 16 |
                                  std::uint64_t{tail[3]} << 24;
  if (info_size > file.size() - stamp_tail_size) return std::nullopt;
  return as_text(file.subspan(file.size() - stamp_tail_size - info_size, info_size));
}

std::optional<std::string_view> stamp_field(std::string_view info, std::string_view name) {
  std::optional<std::string_view> value;
  while (!info.empty()) {
    const auto end = info.find('\n');
    const auto line = info.substr(0, end);
    info.remove_prefix(end == std::string_view::npos ? info.size() : end + 1);
    if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == '=') {
      value = line.substr(name.size() + 1);
    }
  }
  return value;
}

std::optional<StampVersion> parse_stamp_version(std::string_view text) {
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
  return StampVersion{parts[0], parts[1], parts[2]};
}

}  // namespace varno::wire
