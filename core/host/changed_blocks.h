#pragma once
// Which 64 × 64 blocks of the captured picture changed since the previous encoded one.
#include <optional>

#include "media/picture.h"
#include "wire/bytes.h"

namespace varno {

// The changed-block bitmap of `current` against `previous` (one bit per block, row by row, least significant bit
// first). Nothing when the sizes differ, `current` is empty, or either buffer does not hold its whole size.
// Each block is compared row by row from its top and stops at the first differing row.
[[nodiscard]] std::optional<Bytes> changed_blocks(const Picture& current, const Picture& previous);

}  // namespace varno
