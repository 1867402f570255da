#pragma once
// How a test and its peer programs write values on a line: words split by single spaces, texts (names, paths,
// links, typed text) as hex so that any byte can travel, "-" for an empty text.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "hex.h"

namespace varno::test::peer {

inline std::string text_word(std::string_view text) {
  if (text.empty()) return "-";
  return wire::to_hex(wire::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

inline std::string word_text(std::string_view word) {
  if (word == "-") return {};
  const wire::Bytes bytes = from_hex(word);
  return std::string(bytes.begin(), bytes.end());
}

inline std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(std::move(w));
  return out;
}

}  // namespace varno::test::peer
