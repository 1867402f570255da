#pragma once
// Picture steps of the capture pipeline: the changed-block bitmap, even sizes, raw tiles and the base bit rate.
#include <cstdint>
#include <optional>
#include <span>

#include "host/capture_sink.h"
#include "media/picture.h"

namespace varno::host {

inline constexpr std::uint32_t block_side = 64;

// One bit per 64 × 64 block (index column + columns × row, least significant bit first), set when any pixel row
// of the block differs; none when the sizes differ or either picture is empty.
[[nodiscard]] std::optional<wire::Bytes> changed_blocks(const media::Picture& current, const media::Picture& previous);
// The same when the two pictures are known to differ only within `rows`: only those are compared.
[[nodiscard]] std::optional<wire::Bytes> changed_blocks(const media::Picture& current, const media::Picture& previous,
                                                        std::span<const media::Rows> rows);

// Rounds odd sides down to even, moving the rows in place.
void crop_to_even(media::Picture& picture);

// The BGRA bytes of an area, row after row; none when it does not lie inside the picture.
[[nodiscard]] std::optional<wire::Bytes> copy_rect(const media::Picture& picture, const Area& area);

// width × height × 4,000,000 / 2,073,600, kept within 4,000,000 and 8,000,000.
[[nodiscard]] std::uint32_t base_bit_rate(std::uint32_t width, std::uint32_t height) noexcept;

}  // namespace varno::host
