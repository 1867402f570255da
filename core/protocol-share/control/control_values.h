#pragma once
// Value sets of the control bodies' enum-like fields, and the display list as it goes to and comes from the wire.
#include <cstdint>
#include <vector>

#include "media/display_info.h"
#include "varno/share/v1/control.pb.h"

namespace varno::share {

// Reject.reason; the sharer never sends another value.
enum class RejectReason : std::int32_t {
  version_mismatch = 1,  // Hello.protocol_major is not ours; sent instead of ShareInfo
  declined = 2,          // the sharer's user declined
  wrong_secret = 3,      // the unlock's password was wrong
  locked = 4,            // too many wrong passwords; Reject.locked_seconds says for how long
};

// Close.reason.
enum class CloseReason : std::int32_t {
  user_stopped = 0,
  viewer_away = 1,    // viewer: away too long
  sharer_failed = 2,  // sharer: approval, first frame or the running session failed
  updating = 3,       // sharer: ends to install an update
};

// A receiver takes any value outside the table as the user stopping the session.
[[nodiscard]] CloseReason close_reason_from_wire(std::int32_t reason);
[[nodiscard]] constexpr std::uint32_t close_reason_to_wire(CloseReason reason) {
  return static_cast<std::uint32_t>(reason);
}

// AdminWindowsUnreachable.reason: what the sharer's helper service answered.
enum class AdminWindowsReason : std::int32_t {
  reachable = 0,   // the helper service is present and trusts this program
  no_service = 1,  // there is no helper service
  refused = 2,     // the helper service refuses this program
};

// Appends one Display per entry, in order, with rotation 0 (so the field is not written).
void add_wire_displays(const std::vector<media::DisplayInfo>& displays,
                       google::protobuf::RepeatedPtrField<v1::Display>& out);

// Keeps id, width and height of each Display in order and drops the rotation.
[[nodiscard]] std::vector<media::DisplayInfo> displays_from_wire(
    const google::protobuf::RepeatedPtrField<v1::Display>& in);

}  // namespace varno::share
