#pragma once
// The words of file transfers: byte counts, why files cannot be offered, and what a finished batch reads, in the
// language in force.
#include <QString>

#include <cstdint>

#include "api_types.h"

namespace varno::app {

// Below 1024 the count in bytes; above, one decimal under 100 and none from 100 on, in KB, MB or GB (nothing
// larger), without a trailing ".0": "1023 bytes", "1.5 KB", "100 KB", "1536 GB".
[[nodiscard]] QString formatBytes(std::int64_t bytes);

// Why the offered files were refused; `largest` is the largest file the session sends.
[[nodiscard]] QString offerFailureText(api::FileOfferFailure failure, std::int64_t largest);

// The status of an outgoing batch that the other side declined.
[[nodiscard]] QString declineText(api::FileDeclineReason reason);

// The status of a batch that stopped before it was done.
[[nodiscard]] QString stopText(api::FileStopReason reason, bool incoming);

// The share of a batch moved so far, 0 to 100; a batch of no bytes counts as all moved.
[[nodiscard]] int batchPercent(std::int64_t moved, std::int64_t total);

// An unsigned size from the core as a signed one, the largest signed value for what does not fit.
[[nodiscard]] std::int64_t saturated(std::uint64_t n);

}  // namespace varno::app
