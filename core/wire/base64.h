#pragma once
// Standard base64 with "=" padding, as the update feed writes keys and signatures and the account service
// carries photos.
#include <optional>
#include <string>
#include <string_view>

#include "wire/bytes.h"

namespace varno::wire {

[[nodiscard]] std::string encode_base64(ByteView bytes);

// Blanks, tabs and line ends around the text are ignored; the rest must be a non-empty multiple of four
// characters of the standard alphabet, with one or two "=" only at the very end.
[[nodiscard]] std::optional<Bytes> decode_base64(std::string_view text);

}  // namespace varno::wire
