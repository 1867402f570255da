#pragma once
// Value sets of the int32 fields that carry enum-like values. The wire type stays int32, so a receiver maps
// every value it does not know, negative ones included, to the set's 0.
#include <cstdint>
#include <string_view>

namespace varno::rendezvous {

// Error.code.
enum class ServerCode : std::uint8_t {
  Unspecified = 0,
  BadRequest = 1,
  NotAvailable = 2,
  Busy = 3,
  NotAllowed = 4,
  SignInRequired = 5,
  RateLimited = 6,
  UpdateRequired = 7,
};

[[nodiscard]] ServerCode server_code(std::int32_t wire) noexcept;
// "Busy" for Busy, and so on.
[[nodiscard]] std::string_view name(ServerCode code) noexcept;

// JoinRequested.route and VoidRoute.route.
enum class Route : std::int32_t { none = 0, link = 1, code = 2 };

[[nodiscard]] Route route(std::int32_t wire) noexcept;

// ApproveAccess.permission, as the sharer sends it.
enum class Permission : std::int32_t { view_only = 1, view_and_control = 2 };

// ReportPath.path: the winner of the viewer's path attempts. 0 is never sent.
enum class MediaPath : std::int32_t { direct_quic = 1, relay_quic = 2, relay_link = 3 };

// OwnDeviceNotice.kind.
enum class OwnDeviceNoticeKind : std::uint8_t { unknown = 0, entered = 1, locked = 2, totp_locked = 3, not_me = 4 };

[[nodiscard]] OwnDeviceNoticeKind own_device_notice_kind(std::int32_t wire) noexcept;
// The text that the own-device API passes on: "unknown", "entered", "locked", "totp_locked" or "not_me".
[[nodiscard]] std::string_view text(OwnDeviceNoticeKind kind) noexcept;

}  // namespace varno::rendezvous
