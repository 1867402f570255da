#include "protocol-rendezvous/values.h"

#include <array>

namespace varno::rendezvous {

namespace {

constexpr std::array<std::string_view, 8> server_code_names = {
    "Unspecified", "BadRequest", "NotAvailable", "Busy", "NotAllowed", "SignInRequired", "RateLimited",
    "UpdateRequired"};

constexpr std::array<std::string_view, 5> notice_kind_texts = {"unknown", "entered", "locked", "totp_locked",
                                                                "not_me"};

}  // namespace

ServerCode server_code(std::int32_t wire) noexcept {
  if (wire < 0 || wire >= static_cast<std::int32_t>(server_code_names.size())) return ServerCode::Unspecified;
  return static_cast<ServerCode>(wire);
}

std::string_view name(ServerCode code) noexcept { return server_code_names[static_cast<std::size_t>(code)]; }

Route route(std::int32_t wire) noexcept {
  if (wire == 1) return Route::link;
  if (wire == 2) return Route::code;
  return Route::none;
}

OwnDeviceNoticeKind own_device_notice_kind(std::int32_t wire) noexcept {
  if (wire < 0 || wire >= static_cast<std::int32_t>(notice_kind_texts.size())) return OwnDeviceNoticeKind::unknown;
  return static_cast<OwnDeviceNoticeKind>(wire);
}

std::string_view text(OwnDeviceNoticeKind kind) noexcept {
  return notice_kind_texts[static_cast<std::size_t>(kind)];
}

}  // namespace varno::rendezvous
