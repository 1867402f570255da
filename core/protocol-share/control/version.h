#pragma once
// The peer protocol's version and the features that depend on the other side's minor version.
//
// Each side keeps the other side's protocol_minor for the whole session (from Hello on the sharer, from
// ShareInfo on the viewer) and asks these before using a feature.
#include <cstdint>
#include <string_view>

#include "varno/share/v1/control.pb.h"

namespace varno::share {

inline constexpr std::uint32_t protocol_major = 2;
inline constexpr std::uint32_t protocol_minor = 6;
inline constexpr std::string_view video_codec = "h264";

// Welcome.permission and PermissionChanged.permission.
inline constexpr std::int32_t permission_view = 1;
inline constexpr std::int32_t permission_control = 2;

// Only exactly 2 grants control; any other value, unknown ones included, is view only.
[[nodiscard]] constexpr bool grants_control(std::int32_t permission) { return permission == permission_control; }

// Both sides require the same major version: the sharer answers any other with Reject reason 1, the viewer
// refuses a ShareInfo of another.
[[nodiscard]] constexpr bool accepts_protocol_major(std::uint32_t major) { return major == protocol_major; }

// Checked by both sides.
[[nodiscard]] constexpr bool clipboard_supported(std::uint32_t peer_minor) { return peer_minor >= 2; }
// The file bodies and the file channel; checked by both sides.
[[nodiscard]] constexpr bool file_transfer_supported(std::uint32_t peer_minor, std::int32_t permission) {
  return peer_minor >= 3 && grants_control(permission);
}
// AccessRequest.unlock; the viewer checks the sharer's minor version.
[[nodiscard]] constexpr bool unlock_supported(std::uint32_t sharer_minor) { return sharer_minor >= 4; }
// ShowDisplay and PauseVideo; the viewer checks the sharer's minor version.
[[nodiscard]] constexpr bool display_requests_supported(std::uint32_t sharer_minor) { return sharer_minor >= 5; }
// UpdateOffered; the sharer checks the viewer's minor version.
[[nodiscard]] constexpr bool update_offer_supported(std::uint32_t viewer_minor) { return viewer_minor >= 6; }

// Whether clipboard sharing is open: it needs control and a peer that knows the clipboard, and then follows the
// sharer's switch (`Welcome.clipboard` at the start, `ClipboardChanged.enabled` later).
[[nodiscard]] constexpr bool clipboard_open(std::int32_t permission, bool switched_on, std::uint32_t peer_minor) {
  return grants_control(permission) && switched_on && clipboard_supported(peer_minor);
}

// The viewer's Hello: this version and the one codec it decodes.
[[nodiscard]] v1::Hello make_hello();

}  // namespace varno::share
