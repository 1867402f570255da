#pragma once
// Rules of the file-transfer messages: offer sizes, chunk sizes and the decline reasons on the wire.
#include <cstddef>
#include <cstdint>

#include "varno/share/v1/files.pb.h"
#include "wire/bytes.h"

namespace varno::share {

// An offer holds 1 to 5 files; the receiver declines any other count as not allowed.
inline constexpr int max_offer_files = 5;
[[nodiscard]] bool offer_file_count_acceptable(const v1::FileOffer& offer);

// Files travel in chunks of at most this many bytes; a larger chunk ends the file read.
inline constexpr std::size_t file_chunk_limit = 65'536;
[[nodiscard]] bool file_chunk_within_limit(const v1::FileChunk& chunk);

// The next chunk of file `file` (its position in the offer) of batch `offer_id`; the caller keeps `data` within
// the chunk limit.
[[nodiscard]] v1::FileChunk make_file_chunk(std::uint32_t offer_id, std::uint32_t file, wire::ByteView data);

// Why the receiving side declines an offer, as the application interface names it.
enum class FileDeclineReason : std::uint8_t { declined, no_space, too_large, not_allowed, busy };

// FileAnswer.reason of a decline: the reason's position plus 1.
[[nodiscard]] std::int32_t file_decline_to_wire(FileDeclineReason reason);
// Back from the wire: 0 and anything above 5 count as declined.
[[nodiscard]] FileDeclineReason file_decline_from_wire(std::int32_t reason);

// The answer to an offer: accepted with reason 0, or declined with the reason.
[[nodiscard]] v1::FileAnswer make_file_acceptance(std::uint32_t offer_id);
[[nodiscard]] v1::FileAnswer make_file_decline(std::uint32_t offer_id, FileDeclineReason reason);

}  // namespace varno::share
