#include "files/safe_file_name.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace varno::files {

namespace {

constexpr std::string_view nothing_left = "file";
// The longest extension kept when a name is cut, its dot included.
constexpr std::size_t longest_kept_extension = 16;

constexpr std::array<std::string_view, 22> device_names{
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

struct Range {
  char32_t first, last;
};

// Unicode general category Cf.
constexpr auto format_characters = std::to_array<Range>({{0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
                                                   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
                                                   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},
                                                   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
                                                   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
                                                   {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
                                                   {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F}});

// The Unicode White_Space property.
constexpr auto white_space = std::to_array<Range>({{0x0009, 0x000D},
                                             {0x0020, 0x0020},
                                             {0x0085, 0x0085},
                                             {0x00A0, 0x00A0},
                                             {0x1680, 0x1680},
                                             {0x2000, 0x200A},
                                             {0x2028, 0x2029},
                                             {0x202F, 0x202F},
                                             {0x205F, 0x205F},
                                             {0x3000, 0x3000}});

template <std::size_t N>
bool in(const std::array<Range, N>& ranges, char32_t c) {
  return std::any_of(ranges.begin(), ranges.end(), [c](Range r) { return r.first <= c && c <= r.last; });
}

// One character of UTF-8 text: its code point and its bytes; none for a byte that starts no valid character.
struct Character {
  char32_t code = 0;
  std::size_t size = 1;
};

std::optional<Character> decode(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  std::size_t size = 0;
  char32_t code = 0;
  if (lead < 0x80) return Character{lead, 1};
  if ((lead & 0xE0) == 0xC0) {
    size = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    size = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    size = 4;
    code = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (at + size > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < size; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  constexpr std::array<char32_t, 5> shortest{0, 0, 0x80, 0x800, 0x10000};
  if (code < shortest[size] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return Character{code, size};
}

bool reserved(char32_t c) {
  return c < 32 || (c >= 127 && c <= 159) || std::u32string_view(U"<>:\"/\\|?*").find(c) != std::u32string_view::npos;
}

// Every character mapped: reserved and control characters and bytes of broken UTF-8 become "_", format
// characters go.
std::string map_characters(std::string_view name) {
  std::string out;
  for (std::size_t at = 0; at < name.size();) {
    auto c = decode(name, at);
    if (!c) {
      out += '_';
      ++at;
      continue;
    }
    if (reserved(c->code)) {
      out += '_';
    } else if (!in(format_characters, c->code)) {
      out.append(name.substr(at, c->size));
    }
    at += c->size;
  }
  return out;
}

// The name without the white space at its end.
std::string_view trim_white_space(std::string_view name) {
  std::size_t end = 0;
  for (std::size_t at = 0; at < name.size();) {
    auto c = decode(name, at);
    const std::size_t size = c ? c->size : 1;
    if (!c || !in(white_space, c->code)) end = at + size;
    at += size;
  }
  return name.substr(0, end);
}

bool is_device_name(std::string_view name) {
  const std::string_view stem = trim_white_space(name.substr(0, name.find('.')));
  return std::any_of(device_names.begin(), device_names.end(), [stem](std::string_view device) {
    return stem.size() == device.size() && std::equal(stem.begin(), stem.end(), device.begin(), [](char a, char b) {
             return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
  });
}

// The longest start of the text of at most `limit` bytes that ends on a character boundary.
std::string_view cut(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string shorten(const std::string& name) {
  if (name.size() <= longest_safe_name) return name;
  std::string_view extension;
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot != 0 &&
                                        name.size() - dot <= longest_kept_extension) {
    extension = std::string_view(name).substr(dot);
  }
  std::string out(cut(name, longest_safe_name - extension.size()));
  out.append(extension);
  return out;
}

}  // namespace

std::string safe_file_name(std::string_view offered) {
  if (const auto slash = offered.find_last_of("/\\"); slash != std::string_view::npos) {
    offered = offered.substr(slash + 1);
  }
  std::string name = map_characters(offered);
  const auto first = name.find_first_not_of(". ");
  if (first == std::string::npos) return std::string(nothing_left);
  name = name.substr(first, name.find_last_not_of(". ") - first + 1);
  if (is_device_name(name)) name.insert(0, "_");
  return shorten(name);
}

std::string numbered_name(std::string_view name, unsigned n) {
  if (n == 0) return std::string(name);
  const std::string number = " (" + std::to_string(n) + ")";
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name) + number;
  return std::string(name.substr(0, dot)) + number + std::string(name.substr(dot));
}

}  // namespace varno::files
