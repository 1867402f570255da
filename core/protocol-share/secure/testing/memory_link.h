#pragma once
// Two linked in-memory media links for tests: streams are byte pipes, datagrams go through a bounded queue.
// The links may be used from several threads at once; the calls of one stream end must not run at the same
// instant, which the channels' shared stream ensures.
#include <boost/asio/any_io_executor.hpp>

#include <cstddef>
#include <memory>
#include <utility>

#include "transport/media_link.h"

namespace varno::test {

struct MemoryLinkWire;

class MemoryLink : public transport::MediaLink {
 public:
  // Streams opened on one link are accepted on the other, and datagrams sent on one arrive on the other.
  static std::pair<std::shared_ptr<MemoryLink>, std::shared_ptr<MemoryLink>> make_pair(
      boost::asio::any_io_executor executor, std::size_t max_datagram_size = 1200);

  MemoryLink(std::shared_ptr<MemoryLinkWire> wire, int side, std::size_t max_datagram_size);

  // Ends the path for both sides: waiting and later accepts and datagram receives fail with the
  // connection-aborted kind.
  void close() override;

  [[nodiscard]] boost::asio::awaitable<wire::IoResult<std::unique_ptr<transport::LinkStream>>> open_stream() override;
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<std::unique_ptr<transport::LinkStream>>> accept_stream() override;
  // A datagram above the largest size is refused with the invalid-input kind; one that finds the peer's queue
  // full is dropped.
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<void>> send_datagram(wire::ByteView bytes) override;
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<wire::Bytes>> receive_datagram() override;
  [[nodiscard]] std::size_t max_datagram_size() const override { return max_datagram_size_; }
  [[nodiscard]] std::size_t queued_datagram_bytes() const override { return 0; }

 private:
  std::shared_ptr<MemoryLinkWire> wire_;
  int side_;
  std::size_t max_datagram_size_;
};

}  // namespace varno::test
