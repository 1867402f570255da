#include "api/share/peer_info_convert.h"

namespace varno::api {

PeerInfo to_api(const session::PeerInfo& info) {
  return PeerInfo{.typed_name = info.name,
                  .kind = info.device_kind,
                  .os = info.os,
                  .app_version = info.app_version,
                  .device_name = info.device_name,
                  .photo = info.photo,
                  .staff_badge = std::string(info.staff_badge.begin(), info.staff_badge.end())};
}

session::PeerInfo to_session(const PeerInfo& info) {
  return session::PeerInfo{.name = info.typed_name,
                           .device_kind = info.kind,
                           .os = info.os,
                           .app_version = info.app_version,
                           .device_name = info.device_name,
                           .photo = info.photo,
                           .staff_badge = wire::Bytes(info.staff_badge.begin(), info.staff_badge.end())};
}

}  // namespace varno::api
