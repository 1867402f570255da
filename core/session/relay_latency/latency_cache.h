#pragma once
// Measured relay round trips, kept for 600 s so that a signalling connection opened soon after another reports
// the known value instead of measuring again. One cache serves the whole process.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace varno::relay_latency {

class LatencyCache {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds fresh_for{600};

  // The one cache of the process, made on first use.
  static LatencyCache& process();

  // relay_id, udp_address and wss_url joined by single spaces: a relay whose address or URL changes is
  // measured anew.
  static std::string key(std::string_view relay_id, std::string_view udp_address, std::string_view wss_url);

  // The milliseconds stored under the key while the entry is younger than 600 s; the entry is not refreshed.
  [[nodiscard]] std::optional<std::uint32_t> fresh(const std::string& key, Clock::time_point now) const;
  // Replaces any earlier entry of the key. Entries are never removed.
  void store(const std::string& key, Clock::time_point now, std::uint32_t milliseconds);

 private:
  struct Entry {
    Clock::time_point stored;
    std::uint32_t milliseconds;
  };

  mutable std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace varno::relay_latency
