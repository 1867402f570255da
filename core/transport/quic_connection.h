#pragma once
// The machinery under QuicEndpoint: one endpoint core per UDP socket, driving ngtcp2 connections from an Asio
// receive loop. Everything here runs on the endpoint's strand; the public types hop onto it for every call.
#include <ngtcp2/ngtcp2.h>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "wire/io_error.h"
#include "transport/quic_settings.h"
#include "transport/quic_tls.h"
#include "async/task_group.h"
#include "async/wake.h"
#include "transport/socket_address.h"
#include "wire/bytes.h"

namespace varno::transport::quic_detail {

namespace net = boost::asio;
using Strand = net::strand<net::any_io_executor>;

// Every connection id this endpoint issues has this length, which is how it reads short packet headers.
inline constexpr std::size_t kCidLength = 18;

class EndpointCore;

// Why a connection stopped carrying data.
enum class Ending { open, closed_here, failed };

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(std::shared_ptr<EndpointCore> endpoint, UdpAddress peer);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  [[nodiscard]] static wire::IoResult<std::shared_ptr<Connection>> client(std::shared_ptr<EndpointCore> endpoint,
                                                                          UdpAddress peer);
  [[nodiscard]] static wire::IoResult<std::shared_ptr<Connection>> server(std::shared_ptr<EndpointCore> endpoint,
                                                                          UdpAddress peer, const ngtcp2_pkt_hd& first);

  // Packets and time.
  void read_packet(wire::ByteView packet, const UdpAddress& from);
  void flush();
  void resend_blocked();
  void close_here();
  // Takes nothing more to send and closes once the peer has acknowledged every stream byte written before, so
  // that the last message of a session reaches it; at once when nothing is outstanding. A peer that never
  // acknowledges leaves it to the idle time-out.
  void close_when_sent();
  [[nodiscard]] net::awaitable<wire::IoResult<void>> handshake();
  [[nodiscard]] bool established() const { return established_; }
  [[nodiscard]] Ending ending() const { return ending_; }

  const Strand& strand() const;

  // Link operations.
  [[nodiscard]] net::awaitable<wire::IoResult<std::int64_t>> open_stream();
  [[nodiscard]] net::awaitable<wire::IoResult<std::int64_t>> accept_stream();
  [[nodiscard]] net::awaitable<wire::IoResult<void>> send_datagram(wire::Bytes bytes);
  [[nodiscard]] net::awaitable<wire::IoResult<wire::Bytes>> receive_datagram();
  std::size_t max_datagram_size() const { return max_datagram_size_.load(std::memory_order_relaxed); }
  std::size_t queued_datagram_bytes() const { return queued_datagram_bytes_.load(std::memory_order_relaxed); }

  // Stream operations.
  [[nodiscard]] net::awaitable<wire::IoResult<std::size_t>> read(std::int64_t id, std::span<std::uint8_t> buffer);
  [[nodiscard]] net::awaitable<wire::IoResult<std::size_t>> write(std::int64_t id, wire::ByteView bytes);
  [[nodiscard]] net::awaitable<wire::IoResult<void>> flush_stream(std::int64_t id);
  [[nodiscard]] net::awaitable<wire::IoResult<void>> shutdown(std::int64_t id);
  void drop_stream(std::int64_t id);

  // What ngtcp2 tells us, through the callbacks.
  ngtcp2_conn* native() const { return conn_; }
  int on_handshake_completed();
  int on_stream_open(std::int64_t id);
  int on_stream_data(std::uint32_t flags, std::int64_t id, wire::ByteView data);
  int on_acked(std::int64_t id, std::uint64_t offset, std::uint64_t length);
  int on_stream_close(std::int64_t id);
  int on_stream_reset(std::int64_t id);
  int on_datagram(wire::ByteView data);
  int on_new_connection_id(ngtcp2_cid* cid, std::uint8_t* token, std::size_t length);
  int on_remove_connection_id(const ngtcp2_cid* cid);
  void on_more_credit() { changed_.notify_all(); }

 private:
  struct Stream {
    wire::Bytes received;
    std::size_t read_position = 0;
    bool fin_received = false;
    bool reset = false;
    std::deque<wire::Bytes> chunks;         // written and not yet acknowledged, in order
    std::uint64_t chunks_offset = 0;  // stream offset of chunks.front()
    std::uint64_t acked = 0;
    std::uint64_t sent = 0;
    std::uint64_t end = 0;
    bool fin_wanted = false;
    bool fin_sent = false;
    bool write_stopped = false;  // the peer asked us to stop sending
    bool closed = false;         // ngtcp2 is done with it
    bool dropped = false;        // its owner is gone
  };

  [[nodiscard]] wire::IoResult<void> start(bool server, const ngtcp2_pkt_hd* first);
  void register_cid(const ngtcp2_cid& cid);
  void arm_timer();
  void expire();
  bool write_packets();
  // Packets of one burst go out together, as one segmented send where the system supports it.
  [[nodiscard]] bool batch(std::size_t length, const ngtcp2_addr& to);
  [[nodiscard]] bool send_batch();
  static UdpAddress address_of(const ngtcp2_addr& address);
  UdpAddress current_peer() const;
  void fail(int liberr);
  void finish(Ending ending, wire::IoError error);
  // Every waiting task, whatever it waits for: the connection, or a stream, changed in a way that may end it.
  void wake_everyone();
  void update_datagram_limits();
  wire::IoError error() const;
  Stream* stream(std::int64_t id);
  const Stream* stream(std::int64_t id) const;
  void forget_if_done(std::int64_t id);
  bool wants_to_write(const Stream& s) const;
  bool all_written_acknowledged() const;
  wire::IoError stream_error(const Stream* s) const;

  std::shared_ptr<EndpointCore> endpoint_;
  UdpAddress peer_;
  UdpAddress local_;
  ngtcp2_conn* conn_ = nullptr;
  TlsSession tls_;
  ngtcp2_crypto_conn_ref conn_ref_{};
  net::steady_timer timer_;
  ngtcp2_tstamp armed_for_ = UINT64_MAX;  // the timer's deadline; none while it is not set
  bool expiry_posted_ = false;            // a deadline already due waits on the strand to be handled
  // Tasks wait on the wake of what they wait for: each packet read changes a stream's data or acknowledged bytes,
  // and a task woken by every change, such as the loop that accepts streams, would wake thousands of times a
  // second during a transfer for nothing. changed_ is for the handshake and the peer's credit.
  async::Wake changed_;
  async::Wake stream_opened_;
  async::Wake datagram_arrived_;
  async::Wake data_arrived_;
  async::Wake bytes_acked_;
  bool established_ = false;
  bool alpn_refused_ = false;
  Ending ending_ = Ending::open;
  bool closing_ = false;  // close_when_sent was asked: nothing new goes out
  wire::IoError error_;
  std::vector<std::string> cids_;
  std::map<std::int64_t, Stream> streams_;
  std::deque<std::int64_t> incoming_;
  std::deque<wire::Bytes> received_datagrams_;
  std::size_t received_datagram_bytes_ = 0;
  std::deque<wire::Bytes> datagrams_;
  std::size_t datagram_bytes_ = 0;
  wire::Bytes packet_;  // one packet being written
  wire::Bytes batch_;   // packets written and not yet sent, all of segment_ bytes but the last
  std::size_t segment_ = 0;
  UdpAddress batch_to_;   // where ngtcp2 sends them: the peer, or a new address of the peer it checks
  bool blocked_ = false;  // the socket refused batch_; it goes first once the socket takes more
  // What a failed connection's log line tells of the traffic before it: which side went silent.
  struct Traffic {
    std::uint64_t packets_read = 0;
    std::uint64_t batches_sent = 0;
    std::uint64_t sends_failed = 0;
    ngtcp2_tstamp last_read = 0;
    ngtcp2_tstamp last_sent = 0;
  } traffic_;
  std::atomic<std::size_t> max_datagram_size_{0};
  std::atomic<std::size_t> queued_datagram_bytes_{0};
};

class EndpointCore : public std::enable_shared_from_this<EndpointCore> {
 public:
  EndpointCore(Strand strand, net::ip::udp::socket socket, QuicSettings settings, TlsContext tls);

  void start();
  [[nodiscard]] net::awaitable<wire::IoResult<std::shared_ptr<Connection>>> connect(UdpAddress peer);
  [[nodiscard]] net::awaitable<wire::IoResult<std::shared_ptr<Connection>>> accept();
  // The owning handle is gone: no more accepts; the socket closes once no connection is left.
  void release();

  const Strand& strand() const { return strand_; }
  const QuicSettings& settings() const { return settings_; }
  const TlsContext& tls() const { return tls_; }
  const UdpAddress& local_address() const { return local_; }
  std::span<const std::uint8_t> reset_secret() const { return reset_secret_; }

  // A connection that has started counts until it is forgotten; the socket lives while any does.
  void adopt() { ++connections_; }
  void add_cid(const std::string& cid, const std::shared_ptr<Connection>& connection);
  void remove_cid(const std::string& cid);
  void established(const std::shared_ptr<Connection>& connection);
  void forget(const Connection& connection, std::span<const std::string> cids);
  enum class Sent { yes, blocked, failed };
  // Sends one packet, or several of `segment` bytes each (the last may be shorter) in one go.
  [[nodiscard]] Sent send(const UdpAddress& to, wire::ByteView packets, std::size_t segment);
  void wait_writable(std::shared_ptr<Connection> connection);

 private:
  static net::awaitable<void> receive_loop(std::shared_ptr<EndpointCore> self);
  void mark_dirty(const std::shared_ptr<Connection>& connection);
  void dispatch(wire::ByteView packet, const UdpAddress& from);
  void close_if_unused();

  Strand strand_;
  net::ip::udp::socket socket_;
  UdpAddress local_;
  QuicSettings settings_;
  TlsContext tls_;
  std::array<std::uint8_t, 32> reset_secret_{};
  std::unordered_map<std::string, std::shared_ptr<Connection>> by_cid_;
  std::size_t connections_ = 0;
  std::deque<std::shared_ptr<Connection>> established_;
  async::Wake accepted_;
  std::vector<std::shared_ptr<Connection>> dirty_;
  std::vector<std::shared_ptr<Connection>> writable_waiters_;
  bool segmented_sends_ = true;
  bool released_ = false;
  // The receive loop, on the endpoint's strand. It holds the endpoint and ends when the socket closes, once the
  // owning handle and every connection are gone.
  async::TaskGroup tasks_;
};

ngtcp2_tstamp timestamp();

}  // namespace varno::transport::quic_detail
