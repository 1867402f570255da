#include "daemon/connection_room.h"

#include <algorithm>

namespace varno::service::inline daemon {

bool has_room_for(std::span<const uid_t> held, uid_t user, const ServiceSettings& settings) {
  if (held.size() >= settings.max_connections) return false;
  if (user == 0) return true;
  const auto of_user = static_cast<std::size_t>(std::ranges::count(held, user));
  const auto of_users = held.size() - static_cast<std::size_t>(std::ranges::count(held, uid_t{0}));
  const std::size_t for_users =
      settings.max_connections - std::min(settings.connections_kept_for_root, settings.max_connections);
  return of_user < settings.max_connections_per_user && of_users < for_users;
}

}  // namespace varno::service::daemon
