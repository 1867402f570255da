#include "session/relay_latency/latency_cache.h"

namespace varno::relay_latency {

LatencyCache& LatencyCache::process() {
  static LatencyCache cache;
  return cache;
}

std::string LatencyCache::key(std::string_view relay_id, std::string_view udp_address, std::string_view wss_url) {
  std::string key;
  key.reserve(relay_id.size() + udp_address.size() + wss_url.size() + 2);
  key.append(relay_id).append(" ").append(udp_address).append(" ").append(wss_url);
  return key;
}

std::optional<std::uint32_t> LatencyCache::fresh(const std::string& key, Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  // Whole seconds of age, so that an entry of 599.9 s still counts and one of 600 s does not.
  if (std::chrono::duration_cast<std::chrono::seconds>(now - found->second.stored) >= fresh_for) return std::nullopt;
  return found->second.milliseconds;
}

void LatencyCache::store(const std::string& key, Clock::time_point now, std::uint32_t milliseconds) {
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(key, Entry{now, milliseconds});
}

}  // namespace varno::relay_latency
