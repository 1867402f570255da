#include "protocol-vnc/clipboard_text.h"

#include <algorithm>

#include "wire/utf8.h"

namespace varno::vnc {
namespace {

constexpr std::size_t max_text = 1'048'576;

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::u32string utf8_characters(std::string_view text) {
  std::u32string out;
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const std::uint8_t b = *p;
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || static_cast<std::size_t>(end - p) < n || !wire::is_utf8(wire::ByteView(p, n))) {
      out.push_back(U'\uFFFD');
      ++p;
      continue;
    }
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) c = c << 6 | (p[i] & 0x3F);
    out.push_back(c);
    p += n;
  }
  return out;
}

std::string utf8_lossy(wire::ByteView bytes) {
  if (wire::is_utf8(bytes)) return std::string(wire::as_text(bytes));
  std::string out;
  for (char32_t c : utf8_characters(wire::as_text(bytes))) append_utf8(out, c);
  return out;
}

std::string text_from_server(wire::ByteView bytes) {
  if (wire::is_utf8(bytes)) return std::string(wire::as_text(bytes));
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) append_utf8(out, b);
  return out;
}

std::optional<wire::Bytes> text_to_server(std::string_view text) {
  std::string lf;
  lf.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lf.push_back(text[i]);
  }
  const std::u32string characters = utf8_characters(lf);
  wire::Bytes out;
  if (std::ranges::all_of(characters, [](char32_t c) { return c <= 0xFF; })) {
    if (characters.size() > max_text) return std::nullopt;
    out.assign(characters.begin(), characters.end());
  } else {
    if (lf.size() > max_text) return std::nullopt;
    out.assign(lf.begin(), lf.end());
  }
  return out;
}

}  // namespace varno::vnc
