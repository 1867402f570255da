#pragma once
// One direction of an in-memory byte pipe with a bounded buffer, between two tasks that may run on different
// threads: one writer and one reader at a time.
#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <mutex>
#include <span>
#include <vector>

#include "transport/async_signal.h"
#include "wire/bytes.h"

namespace varno {

class BytePipe {
 public:
  explicit BytePipe(std::size_t capacity);

  // Waits for buffered bytes and takes at most out.size() of them; 0 once the writer has shut down and every
  // byte is read. Fails with operation_aborted only when the wait is cancelled.
  [[nodiscard]] boost::asio::awaitable<std::expected<std::size_t, boost::system::error_code>> read(
      std::span<std::uint8_t> out);
  // Waits for room and takes as many bytes as fit; fails with broken_pipe once the reader is gone or the
  // writer has shut down.
  [[nodiscard]] boost::asio::awaitable<std::expected<std::size_t, boost::system::error_code>> write(ByteView in);
  // Writes every byte, waiting for room as often as needed.
  [[nodiscard]] boost::asio::awaitable<std::expected<void, boost::system::error_code>> write_all(ByteView in);

  // The reader reads end of stream after the bytes already buffered.
  void shut_down_writing();
  // The reader is gone: buffered bytes are dropped and writes fail from now on.
  void close_reading();

 private:
  std::mutex mutex_;
  std::vector<std::uint8_t> ring_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
  bool writing_done_ = false;
  bool reading_done_ = false;
  AsyncSignal readable_;
  AsyncSignal writable_;
};

}  // namespace varno
