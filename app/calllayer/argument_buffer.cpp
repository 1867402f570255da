#include "calllayer/argument_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "calllayer/call_errors.h"

namespace varno::app {

namespace {

constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();

}  // namespace

ArgumentBuffer::ArgumentBuffer(const CoreExports& core) : core_(core), address_(core.buffer_new(8)) {}

ArgumentBuffer::~ArgumentBuffer() {
  if (!given_) core_.buffer_free(address_, capacity_);
}

void ArgumentBuffer::handle(std::uint64_t id, void (*increment)(std::uint64_t)) {
  u64(id);
  handle_id_ = id;
  count_up_ = increment;
}

ArgumentBuffer::Given ArgumentBuffer::hand_over() {
  if (given_) throw CallSetupError("an argument buffer was handed over twice");
  given_ = true;
  if (count_up_ != nullptr) count_up_(handle_id_);
  return {address_, capacity_, position_};
}

void ArgumentBuffer::append(const std::uint8_t* data, std::size_t n) {
  if (given_) throw CallSetupError("an argument buffer was written after it was handed over");
  const std::int64_t needed = static_cast<std::int64_t>(position_) + static_cast<std::int64_t>(n);
  if (needed > largest) throw CallSetupError("the arguments are too large");
  if (needed >= capacity_) {
    const auto grown = static_cast<std::int32_t>(std::min(largest, std::max(2 * std::int64_t{capacity_}, needed)));
    address_ = core_.buffer_resize(address_, capacity_, grown);
    capacity_ = grown;
  }
  if (n > 0) std::memcpy(address_ + position_, data, n);
  position_ = static_cast<std::int32_t>(needed);
}

}  // namespace varno::app
