#pragma once
// File chunks on their way from the file channel receiver to the file session. The queue holds at most 8
// chunks: while it is full the receiver stops reading its stream, so a slow file session slows the peer's
// sending through the stream's flow control instead of buffering the file in memory. Each side's end closes
// its side when it is dropped.
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "transport/async_signal.h"
#include "varno/share/v1/files.pb.h"

namespace varno::session {

class FileChunkQueue {
 public:
  static constexpr std::size_t capacity = 8;

  class Sender {
   public:
    explicit Sender(std::shared_ptr<FileChunkQueue> queue) : queue_(std::move(queue)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&&) = delete;
    ~Sender();

    // Waits while the queue is full. False, with the chunk dropped, once the receiving end is gone.
    [[nodiscard]] boost::asio::awaitable<bool> send(share::v1::FileChunk chunk);

   private:
    std::shared_ptr<FileChunkQueue> queue_;
  };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<FileChunkQueue> queue) : queue_(std::move(queue)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) = delete;
    ~Receiver();

    // The next chunk in sending order; none once the sending end is gone and every chunk was taken, or when
    // the wait was cancelled.
    [[nodiscard]] boost::asio::awaitable<std::optional<share::v1::FileChunk>> receive();

   private:
    std::shared_ptr<FileChunkQueue> queue_;
  };

  [[nodiscard]] static std::pair<Sender, Receiver> make();

 private:
  std::mutex lock_;
  std::deque<share::v1::FileChunk> chunks_;
  bool sender_gone_ = false;
  bool receiver_gone_ = false;
  AsyncSignal space_;
  AsyncSignal ready_;
};

}  // namespace varno::session
