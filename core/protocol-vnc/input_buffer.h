#pragma once
// Bytes read from the server and not yet used. Readers look at the front and consume only what they used, so a
// message that has not fully arrived stays in place until the rest comes.
#include <cstddef>
#include <cstring>
#include <span>

#include "wire/bytes.h"

namespace varno::vnc {

class InputBuffer {
 public:
  [[nodiscard]] wire::ByteView available() const noexcept { return {data_.data() + start_, end_ - start_}; }
  [[nodiscard]] std::size_t size() const noexcept { return end_ - start_; }

  void consume(std::size_t n) noexcept {
    start_ += n;
    if (start_ == end_) start_ = end_ = 0;
  }

  // Room for at least n more bytes at the back; commit() says how many were written into it.
  [[nodiscard]] std::span<std::uint8_t> prepare(std::size_t n) {
    if (start_ > 0 && data_.size() - end_ < n) {
      std::memmove(data_.data(), data_.data() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
    }
    if (data_.size() - end_ < n) data_.resize(end_ + n);
    return {data_.data() + end_, data_.size() - end_};
  }
  void commit(std::size_t n) noexcept { end_ += n; }

  void append(wire::ByteView bytes) {
    auto room = prepare(bytes.size());
    if (!bytes.empty()) std::memcpy(room.data(), bytes.data(), bytes.size());
    commit(bytes.size());
  }

 private:
  wire::Bytes data_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

}  // namespace varno::vnc
