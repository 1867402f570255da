#include "session/relay_latency/relay_probe.h"

#include <algorithm>
#include <limits>

#include "wire/secure_random.h"

namespace varno::relay_latency {

std::array<std::uint8_t, probe_size> RelayProbe::encode(std::uint64_t value) {
  std::array<std::uint8_t, probe_size> probe{};
  probe[0] = 3;
  std::ranges::copy(probe_tag, probe.begin() + 1);
  wire::write_be<std::uint64_t>(probe.data() + 1 + probe_tag.size(), value);
  return probe;
}

std::optional<std::uint64_t> RelayProbe::decode(wire::ByteView message) {
  if (message.size() != probe_size || message[0] != 4) return std::nullopt;
  if (wire::as_text(message.subspan(1, probe_tag.size())) != probe_tag) return std::nullopt;
  return wire::read_be<std::uint64_t>(message.data() + 1 + probe_tag.size());
}

std::uint64_t random_probe_id() {
  std::array<std::uint8_t, 8> bytes{};
  if (wire::secure_random(bytes)) return wire::read_be<std::uint64_t>(bytes.data());
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
}

void UdpReplies::take(wire::ByteView datagram, std::chrono::nanoseconds elapsed) {
  const auto value = RelayProbe::decode(datagram);
  if (!value) return;
  const std::uint64_t index = *value - base_;  // wraps like the values themselves
  if (index >= probes) return;
  const auto round_trip = std::max(elapsed - static_cast<std::int64_t>(index) * interval_, std::chrono::nanoseconds(0));
  best_ = best_ ? std::min(*best_, round_trip) : round_trip;
  ++accepted_;
}

std::uint32_t round_trip_ms(std::chrono::nanoseconds round_trip) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(round_trip).count();
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(ms, 1, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace varno::relay_latency
