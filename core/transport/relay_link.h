#pragma once
// The media path through a relay: one WebSocket connection to the relay, which passes every binary message
// to the other peer's link. Many logical streams and unreliable datagrams share that connection.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "async/queue.h"
#include "async/task_group.h"
#include "transport/media_link.h"
#include "transport/web_socket_client.h"

namespace varno::transport {

struct RelayLinkShared;

class RelayLink final : public MediaLink {
 public:
  // Opens the WebSocket to the relay, presents the ticket and waits for the relay's ready signal. The sharer
  // (is_viewer false) opens odd stream ids, the viewer even ones.
  [[nodiscard]] static boost::asio::awaitable<wire::IoResult<std::unique_ptr<RelayLink>>> connect(
      std::string url, wire::Bytes ticket, bool is_viewer, RelaySettings settings);
  // With the production settings.
  [[nodiscard]] static boost::asio::awaitable<wire::IoResult<std::unique_ptr<RelayLink>>> connect(std::string url,
                                                                                                  wire::Bytes ticket,
                                                                                                  bool is_viewer) {
    return connect(std::move(url), std::move(ticket), is_viewer, RelaySettings{});
  }

  RelayLink(const RelayLink&) = delete;
  RelayLink& operator=(const RelayLink&) = delete;
  // Aborts the link's reader and writer; every stream handed out reads end of stream.
  ~RelayLink() override;

  [[nodiscard]] boost::asio::awaitable<wire::IoResult<std::unique_ptr<LinkStream>>> open_stream() override;
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<std::unique_ptr<LinkStream>>> accept_stream() override;
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<void>> send_datagram(wire::ByteView bytes) override;
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<wire::Bytes>> receive_datagram() override;
  [[nodiscard]] std::size_t max_datagram_size() const override;
  [[nodiscard]] std::size_t queued_datagram_bytes() const override;
  // Takes no more frames; the writer sends what is queued and then closes the WebSocket, which ends the reader.
  // Dropping the link instead ends both at once.
  void close() override;

 private:
  RelayLink(std::shared_ptr<RelayLinkShared> shared, async::TaskGroup tasks, std::weak_ptr<WebSocketClient> socket,
            std::shared_ptr<async::Queue<std::unique_ptr<LinkStream>>> accept_queue,
            std::shared_ptr<async::Queue<wire::Bytes>> datagram_queue, bool is_viewer);

  std::shared_ptr<RelayLinkShared> shared_;
  async::TaskGroup tasks_;  // the writer and the reader
  std::weak_ptr<WebSocketClient> socket_;
  std::shared_ptr<async::Queue<std::unique_ptr<LinkStream>>> accept_queue_;
  std::shared_ptr<async::Queue<wire::Bytes>> datagram_queue_;
  std::atomic<std::uint32_t> next_local_id_;
};

}  // namespace varno::transport
