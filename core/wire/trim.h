#pragma once
// Trimming of Unicode white space (the White_Space property) from both ends of UTF-8 text.
#include <array>
#include <string_view>

namespace varno::wire {

namespace detail {

// The UTF-8 forms of every White_Space character.
inline constexpr std::array<std::string_view, 25> unicode_spaces = {
    "\t", "\n", "\v", "\f", "\r", " ",
    "\xC2\x85",                                                      // next line
    "\xC2\xA0",                                                      // no-break space
    "\xE1\x9A\x80",                                                  // ogham space mark
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",  // en quad .. hair space
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87",
    "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9",                                  // line and paragraph separators
    "\xE2\x80\xAF",                                                  // narrow no-break space
    "\xE2\x81\x9F",                                                  // medium mathematical space
    "\xE3\x80\x80",                                                  // ideographic space
};

}  // namespace detail

[[nodiscard]] constexpr std::string_view trim_unicode_space(std::string_view text) noexcept {
  for (bool cut = true; cut && !text.empty();) {
    cut = false;
    for (auto space : detail::unicode_spaces) {
      if (text.starts_with(space)) {
        text.remove_prefix(space.size());
        cut = true;
        break;
      }
    }
  }
  for (bool cut = true; cut && !text.empty();) {
    cut = false;
    for (auto space : detail::unicode_spaces) {
      if (text.ends_with(space)) {
        text.remove_suffix(space.size());
        cut = true;
        break;
      }
    }
  }
  return text;
}

}  // namespace varno::wire
