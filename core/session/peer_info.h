#pragma once
// How one side describes itself to the other: the sharer in ShareInfo, the viewer in its AccessRequest.
#include <string>

#include "wire/bytes.h"

namespace varno::session {

struct PeerInfo {
  std::string name;
  std::string device_kind;
  std::string os;
  std::string app_version;
  std::string device_name;
  wire::Bytes photo;  // JPEG
  // The viewer's staff proof as it came; checked by whoever shows it, never trusted here.
  wire::Bytes staff_badge;
};

}  // namespace varno::session
