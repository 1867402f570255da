#pragma once
// Lower-case hexadecimal text of bytes, high half first.
#include <string>

#include "wire/bytes.h"

namespace varno::wire {

// Appends each byte as two digits.
void push_hex(ByteView bytes, std::string& out);
[[nodiscard]] std::string to_hex(ByteView bytes);

}  // namespace varno::wire
