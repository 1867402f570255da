#include "calllayer/argument_message.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "calllayer/fault.h"

namespace varno::calllayer {

namespace {

std::uint8_t empty_buffer[1];

}  // namespace

wire::ByteView ArgumentMessage::view() const {
  if (length_ < 0 || length_ > capacity_ || (buffer_ == nullptr && length_ > 0))
    throw DecodeFault("argument length " + std::to_string(length_) + " outside its buffer of " +
                      std::to_string(capacity_) + " bytes");
  return {buffer_, static_cast<std::size_t>(length_)};
}

void ArgumentMessage::free() noexcept {
  free_buffer(std::exchange(buffer_, nullptr), capacity_);
}

std::uint8_t* new_buffer(std::int32_t length) {
  if (length < 0) die("bridge_buffer_new with a negative length");
  if (length == 0) return empty_buffer;
  auto* buffer = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(length), 1));
  if (buffer == nullptr) die("out of memory for an argument buffer");
  return buffer;
}

std::uint8_t* resize_buffer(std::uint8_t* buffer, std::int32_t old_length, std::int32_t new_length) {
  if (old_length < 0 || new_length < 0) die("bridge_buffer_resize with a negative length");
  if (old_length == 0) return new_buffer(new_length);
  if (new_length == 0) {
    free_buffer(buffer, old_length);
    return empty_buffer;
  }
  auto* grown = static_cast<std::uint8_t*>(std::realloc(buffer, static_cast<std::size_t>(new_length)));
  if (grown == nullptr) die("out of memory for an argument buffer");
  if (new_length > old_length) std::memset(grown + old_length, 0, static_cast<std::size_t>(new_length - old_length));
  return grown;
}

void free_buffer(std::uint8_t* buffer, std::int32_t length) noexcept {
  if (buffer != nullptr && length > 0) std::free(buffer);
}

}  // namespace varno::calllayer
