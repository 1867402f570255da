#pragma once
// Standard base64 with "=" padding, as the update feed writes keys and signatures.
#include <optional>
#include <string_view>

#include "wire/bytes.h"

namespace varno::update {

// Blanks, tabs and line ends around the text are ignored; the rest must be a non-empty multiple of four
// characters of the standard alphabet, with one or two "=" only at the very end.
[[nodiscard]] std::optional<Bytes> decode_base64_text(std::string_view text);

}  // namespace varno::update
