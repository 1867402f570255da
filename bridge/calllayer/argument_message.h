#pragma once
// An argument message as a dispatcher receives it: a buffer in the core's memory (made by bridge_buffer_new),
// its capacity and the number of bytes the caller wrote. The core owns it from the dispatch on and frees it
// once the arguments are decoded, or when the call ends early.
#include <cstdint>
#include <utility>

#include "wire/bytes.h"

namespace varno::calllayer {

class ArgumentMessage {
 public:
  ArgumentMessage(std::uint8_t* buffer, std::int32_t capacity, std::int32_t length) noexcept
      : buffer_(buffer), capacity_(capacity), length_(length) {}
  ArgumentMessage(ArgumentMessage&& other) noexcept
      : buffer_(std::exchange(other.buffer_, nullptr)), capacity_(other.capacity_), length_(other.length_) {}
  ArgumentMessage& operator=(ArgumentMessage&&) = delete;
  ~ArgumentMessage() { free(); }

  // The written bytes; a length outside the buffer is a fault of the call.
  [[nodiscard]] wire::ByteView view() const;
  void free() noexcept;

 private:
  std::uint8_t* buffer_;
  std::int32_t capacity_;
  std::int32_t length_;
};

// The core's side of the argument buffers: zero-filled, freed with their capacity; a buffer of capacity 0 is a
// fixed non-null address that is never freed.
[[nodiscard]] std::uint8_t* new_buffer(std::int32_t length);
[[nodiscard]] std::uint8_t* resize_buffer(std::uint8_t* buffer, std::int32_t old_length, std::int32_t new_length);
void free_buffer(std::uint8_t* buffer, std::int32_t length) noexcept;

}  // namespace varno::calllayer
