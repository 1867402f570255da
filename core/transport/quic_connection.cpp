#include "transport/quic_connection.h"

#include <gnutls/crypto.h>
#include <ngtcp2/ngtcp2_crypto.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "wire/debug_log.h"

namespace varno::transport::quic_detail {
namespace {

constexpr std::uint64_t kStreamWindow = 1'250'000;
constexpr std::uint64_t kConnectionWindow = 16 * 1024 * 1024;
constexpr std::uint64_t kMaxPeerStreams = 100;
constexpr std::uint64_t kDatagramFrameLimit = 65535;
constexpr std::size_t kStreamSendBuffer = 1024 * 1024;
constexpr std::size_t kReceivedDatagramBuffer = 1024 * 1024;
// Datagrams at least this long never fit any path of a 1500-byte network, so refusing them is an error of the
// caller; shorter ones that the current path refuses are dropped like any lost datagram.
constexpr std::size_t kNeverFits = 1453;
// Short header, packet number, AEAD tag, and the DATAGRAM frame's type and length.
constexpr std::size_t kDatagramOverhead = 1 + 4 + 16 + 1 + 2;

ngtcp2_duration nanoseconds(std::chrono::milliseconds d) {
  return static_cast<ngtcp2_duration>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

std::string cid_key(const std::uint8_t* data, std::size_t length) {
  return {reinterpret_cast<const char*>(data), length};
}

ngtcp2_cid random_cid() {
  ngtcp2_cid cid{};
  cid.datalen = kCidLength;
  gnutls_rnd(GNUTLS_RND_NONCE, cid.data, kCidLength);
  return cid;
}

Connection* owner(void* user_data) { return static_cast<Connection*>(user_data); }

ngtcp2_conn* conn_of(ngtcp2_crypto_conn_ref* ref) { return static_cast<Connection*>(ref->user_data)->native(); }

ngtcp2_callbacks make_callbacks(bool server) {
  ngtcp2_callbacks cb{};
  if (server) {
    cb.recv_client_initial = ngtcp2_crypto_recv_client_initial_cb;
  } else {
    cb.client_initial = ngtcp2_crypto_client_initial_cb;
    cb.recv_retry = ngtcp2_crypto_recv_retry_cb;
  }
  cb.recv_crypto_data = ngtcp2_crypto_recv_crypto_data_cb;
  cb.encrypt = ngtcp2_crypto_encrypt_cb;
  cb.decrypt = ngtcp2_crypto_decrypt_cb;
  cb.hp_mask = ngtcp2_crypto_hp_mask_cb;
  cb.update_key = ngtcp2_crypto_update_key_cb;
  cb.delete_crypto_aead_ctx = ngtcp2_crypto_delete_crypto_aead_ctx_cb;
  cb.delete_crypto_cipher_ctx = ngtcp2_crypto_delete_crypto_cipher_ctx_cb;
  cb.get_path_challenge_data = ngtcp2_crypto_get_path_challenge_data_cb;
  cb.version_negotiation = ngtcp2_crypto_version_negotiation_cb;
  cb.rand = [](std::uint8_t* dest, std::size_t length, const ngtcp2_rand_ctx*) {
    gnutls_rnd(GNUTLS_RND_RANDOM, dest, length);
  };
  cb.handshake_completed = [](ngtcp2_conn*, void* user) { return owner(user)->on_handshake_completed(); };
  cb.stream_open = [](ngtcp2_conn*, std::int64_t id, void* user) { return owner(user)->on_stream_open(id); };
  cb.recv_stream_data = [](ngtcp2_conn*, std::uint32_t flags, std::int64_t id, std::uint64_t, const std::uint8_t* data,
                           std::size_t length, void* user, void*) {
    return owner(user)->on_stream_data(flags, id, {data, length});
  };
  cb.acked_stream_data_offset = [](ngtcp2_conn*, std::int64_t id, std::uint64_t offset, std::uint64_t length,
                                   void* user, void*) { return owner(user)->on_acked(id, offset, length); };
  cb.stream_close = [](ngtcp2_conn*, std::uint32_t, std::int64_t id, std::uint64_t, void* user, void*) {
    return owner(user)->on_stream_close(id);
  };
  cb.stream_reset = [](ngtcp2_conn*, std::int64_t id, std::uint64_t, std::uint64_t, void* user, void*) {
    return owner(user)->on_stream_reset(id);
  };
  cb.stream_stop_sending = [](ngtcp2_conn*, std::int64_t id, std::uint64_t, void* user, void*) {
    return owner(user)->on_stream_reset(id);
  };
  cb.recv_datagram = [](ngtcp2_conn*, std::uint32_t, const std::uint8_t* data, std::size_t length, void* user) {
    return owner(user)->on_datagram({data, length});
  };
  cb.get_new_connection_id = [](ngtcp2_conn*, ngtcp2_cid* cid, std::uint8_t* token, std::size_t length, void* user) {
    return owner(user)->on_new_connection_id(cid, token, length);
  };
  cb.remove_connection_id = [](ngtcp2_conn*, const ngtcp2_cid* cid, void* user) {
    return owner(user)->on_remove_connection_id(cid);
  };
  cb.extend_max_local_streams_bidi = [](ngtcp2_conn*, std::uint64_t, void* user) {
    owner(user)->on_more_credit();
    return 0;
  };
  cb.extend_max_stream_data = [](ngtcp2_conn*, std::int64_t, std::uint64_t, void* user, void*) {
    owner(user)->on_more_credit();
    return 0;
  };
  return cb;
}

}  // namespace

ngtcp2_tstamp timestamp() {
  return static_cast<ngtcp2_tstamp>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

Connection::Connection(std::shared_ptr<EndpointCore> endpoint, UdpAddress peer)
    : endpoint_(std::move(endpoint)),
      peer_(peer),
      local_(endpoint_->local_address()),
      timer_(endpoint_->strand()) {}

Connection::~Connection() {
  if (conn_) ngtcp2_conn_del(conn_);
}

const Strand& Connection::strand() const { return endpoint_->strand(); }

wire::IoResult<std::shared_ptr<Connection>> Connection::client(std::shared_ptr<EndpointCore> endpoint,
                                                               UdpAddress peer) {
  auto connection = std::make_shared<Connection>(std::move(endpoint), peer);
  if (auto started = connection->start(false, nullptr); !started) return std::unexpected(started.error());
  return connection;
}

wire::IoResult<std::shared_ptr<Connection>> Connection::server(std::shared_ptr<EndpointCore> endpoint, UdpAddress peer,
                                                               const ngtcp2_pkt_hd& first) {
  auto connection = std::make_shared<Connection>(std::move(endpoint), peer);
  if (auto started = connection->start(true, &first); !started) return std::unexpected(started.error());
  return connection;
}

wire::IoResult<void> Connection::start(bool server, const ngtcp2_pkt_hd* first) {
  const QuicSettings& config = endpoint_->settings();
  ngtcp2_settings settings;
  ngtcp2_settings_default(&settings);
  settings.initial_ts = timestamp();
  settings.handshake_timeout = nanoseconds(config.handshake_timeout);

  ngtcp2_transport_params params;
  ngtcp2_transport_params_default(&params);
  params.initial_max_stream_data_bidi_local = kStreamWindow;
  params.initial_max_stream_data_bidi_remote = kStreamWindow;
  params.initial_max_data = kConnectionWindow;
  params.initial_max_streams_bidi = kMaxPeerStreams;
  params.initial_max_streams_uni = 0;
  params.max_idle_timeout = nanoseconds(config.idle_timeout);
  params.max_datagram_frame_size = kDatagramFrameLimit;

  const ngtcp2_path path{{local_.data(), static_cast<ngtcp2_socklen>(local_.size())},
                         {peer_.data(), static_cast<ngtcp2_socklen>(peer_.size())},
                         nullptr};
  const ngtcp2_callbacks callbacks = make_callbacks(server);
  const ngtcp2_cid scid = random_cid();
  int rc;
  if (server) {
    params.original_dcid = first->dcid;
    rc = ngtcp2_conn_server_new(&conn_, &first->scid, &scid, &path, first->version, &callbacks, &settings, &params,
                                nullptr, this);
  } else {
    const ngtcp2_cid dcid = random_cid();
    rc = ngtcp2_conn_client_new(&conn_, &dcid, &scid, &path, NGTCP2_PROTO_VER_V1, &callbacks, &settings, &params,
                                nullptr, this);
  }
  if (rc != 0) return std::unexpected(wire::IoError{wire::IoErrorKind::Other, ngtcp2_strerror(rc)});

  conn_ref_ = {conn_of, this};
  auto tls = server ? endpoint_->tls().server_session(&conn_ref_) : endpoint_->tls().client_session(&conn_ref_);
  if (!tls) return std::unexpected(tls.error());
  tls_ = std::move(*tls);
  ngtcp2_conn_set_tls_native_handle(conn_, tls_.get());
  ngtcp2_conn_set_keep_alive_timeout(conn_, nanoseconds(config.keep_alive_interval));
  packet_.resize(ngtcp2_conn_get_max_tx_udp_payload_size(conn_));

  endpoint_->adopt();
  if (server) register_cid(first->dcid);
  register_cid(scid);
  return {};
}

void Connection::register_cid(const ngtcp2_cid& cid) {
  auto key = cid_key(cid.data, cid.datalen);
  endpoint_->add_cid(key, shared_from_this());
  cids_.push_back(std::move(key));
}

// --- packets and time ---

void Connection::read_packet(wire::ByteView packet, const UdpAddress& from) {
  if (ending_ != Ending::open) return;
  UdpAddress remote = from;
  const ngtcp2_path path{{local_.data(), static_cast<ngtcp2_socklen>(local_.size())},
                         {remote.data(), static_cast<ngtcp2_socklen>(remote.size())},
                         nullptr};
  const ngtcp2_pkt_info info{};
  ++traffic_.packets_read;
  traffic_.last_read = timestamp();
  if (const int rc = ngtcp2_conn_read_pkt(conn_, &path, &info, packet.data(), packet.size(), timestamp()); rc != 0)
    fail(rc);
}

void Connection::flush() {
  if (ending_ != Ending::open) return;
  // Nothing goes out while the socket refuses, but the deadlines run on: the idle close and the loss timer must
  // not wait for the socket to take more.
  if (blocked_) return arm_timer();
  if (closing_ && all_written_acknowledged()) return close_here();
  if (!write_packets()) return;
  update_datagram_limits();
  arm_timer();
}

bool Connection::all_written_acknowledged() const {
  return std::all_of(streams_.begin(), streams_.end(), [](const auto& entry) {
    const Stream& s = entry.second;
    return s.write_stopped || s.closed || s.acked >= s.end;
  });
}

void Connection::close_when_sent() {
  if (ending_ != Ending::open) return;
  closing_ = true;
  // Datagrams may be lost anyway: only stream bytes wait for their acknowledgement.
  datagrams_.clear();
  datagram_bytes_ = 0;
  queued_datagram_bytes_ = 0;
  flush();
}

bool Connection::wants_to_write(const Stream& s) const {
  return !s.write_stopped && !s.closed && (s.sent < s.end || (s.fin_wanted && !s.fin_sent));
}

bool Connection::write_packets() {
  const ngtcp2_tstamp now = timestamp();
  const std::size_t max_packets = std::max<std::size_t>(1, ngtcp2_conn_get_send_quantum(conn_) / packet_.size());
  while (!datagrams_.empty() && datagrams_.front().size() > max_datagram_size()) {
    datagram_bytes_ -= datagrams_.front().size();  // no longer fits the path
    datagrams_.pop_front();
  }

  ngtcp2_path_storage ps;
  ngtcp2_path_storage_zero(&ps);
  ngtcp2_pkt_info info{};
  std::vector<std::int64_t> blocked_streams;
  std::size_t packets = 0;
  bool streams_next = false;  // the room a datagram left in a packet goes to stream data
  int unplaced = 0;           // packets in a row that the front datagram did not fit into
  for (;;) {
    ngtcp2_ssize written;
    auto candidate = std::find_if(streams_.begin(), streams_.end(), [&](const auto& entry) {
      return wants_to_write(entry.second) &&
             std::find(blocked_streams.begin(), blocked_streams.end(), entry.first) == blocked_streams.end();
    });
    const bool stream_turn = streams_next && candidate != streams_.end();
    streams_next = false;
    if (!datagrams_.empty() && established_ && !stream_turn) {
      const wire::Bytes& d = datagrams_.front();
      const ngtcp2_vec data{const_cast<std::uint8_t*>(d.data()), d.size()};
      int accepted = 0;
      written = ngtcp2_conn_writev_datagram(conn_, &ps.path, &info, packet_.data(), packet_.size(), &accepted,
                                            NGTCP2_WRITE_DATAGRAM_FLAG_MORE, 0, &data, d.empty() ? 0 : 1, now);
      if (accepted) {
        datagram_bytes_ -= d.size();
        datagrams_.pop_front();
        unplaced = 0;
      } else if (written > 0 && ++unplaced == 2) {
        datagram_bytes_ -= d.size();  // it fits no packet of this path: drop it rather than hold up the rest
        datagrams_.pop_front();
        unplaced = 0;
      }
      if (written == NGTCP2_ERR_WRITE_MORE) {
        streams_next = true;
        continue;
      }
      if (written == NGTCP2_ERR_INVALID_ARGUMENT || written == NGTCP2_ERR_INVALID_STATE) {
        datagram_bytes_ = 0;  // the peer takes no such datagram; nothing queued can go
        datagrams_.clear();
        continue;
      }
    } else if (candidate != streams_.end()) {
      const std::int64_t id = candidate->first;
      Stream& s = candidate->second;
      std::array<ngtcp2_vec, 16> data;
      std::size_t count = 0;
      std::uint64_t offset = s.chunks_offset;
      bool reaches_end = true;
      for (wire::Bytes& chunk : s.chunks) {
        const std::uint64_t chunk_end = offset + chunk.size();
        if (chunk_end > s.sent) {
          if (count == data.size()) {
            reaches_end = false;
            break;
          }
          const std::size_t skip = s.sent > offset ? static_cast<std::size_t>(s.sent - offset) : 0;
          data[count++] = {chunk.data() + skip, chunk.size() - skip};
        }
        offset = chunk_end;
      }
      const bool fin = s.fin_wanted && reaches_end;
      ngtcp2_ssize consumed = -1;
      written = ngtcp2_conn_writev_stream(conn_, &ps.path, &info, packet_.data(), packet_.size(), &consumed,
                                          NGTCP2_WRITE_STREAM_FLAG_MORE | (fin ? NGTCP2_WRITE_STREAM_FLAG_FIN : 0), id,
                                          data.data(), count, now);
      if (consumed >= 0) {
        s.sent += static_cast<std::uint64_t>(consumed);
        if (fin && s.sent == s.end) s.fin_sent = true;
      }
      if (written == NGTCP2_ERR_WRITE_MORE) continue;
      if (written == NGTCP2_ERR_STREAM_DATA_BLOCKED) {
        blocked_streams.push_back(id);
        continue;
      }
      if (written == NGTCP2_ERR_STREAM_SHUT_WR || written == NGTCP2_ERR_STREAM_NOT_FOUND) {
        s.write_stopped = true;
        wake_everyone();
        continue;
      }
    } else {
      written = ngtcp2_conn_writev_stream(conn_, &ps.path, &info, packet_.data(), packet_.size(), nullptr,
                                          NGTCP2_WRITE_STREAM_FLAG_NONE, -1, nullptr, 0, now);
    }
    if (written < 0) {
      fail(static_cast<int>(written));
      return false;
    }
    if (written == 0) break;
    if (!batch(static_cast<std::size_t>(written), ps.path.remote)) break;
    if (++packets >= max_packets) break;
  }
  ngtcp2_conn_update_pkt_tx_time(conn_, now);
  if (!blocked_) (void)send_batch();
  return true;
}

UdpAddress Connection::address_of(const ngtcp2_addr& address) {
  UdpAddress result;
  std::memcpy(result.data(), address.addr, std::min<std::size_t>(address.addrlen, result.capacity()));
  result.resize(address.addrlen);
  return result;
}

UdpAddress Connection::current_peer() const { return address_of(ngtcp2_conn_get_path(conn_)->remote); }

bool Connection::batch(std::size_t length, const ngtcp2_addr& to) {
  constexpr std::size_t kMaxBatch = 64 * 1024 - 1024;  // what one segmented send may carry
  const UdpAddress destination = address_of(to);
  if (!batch_.empty() && (length > segment_ || batch_.size() + length > kMaxBatch || destination != batch_to_)) {
    if (!send_batch()) return false;
  }
  if (batch_.empty()) {
    segment_ = length;
    batch_to_ = destination;
  }
  batch_.insert(batch_.end(), packet_.begin(), packet_.begin() + static_cast<std::ptrdiff_t>(length));
  // A shorter packet can only end a segmented send.
  return length == segment_ || send_batch();
}

bool Connection::send_batch() {
  if (batch_.empty()) return true;
  switch (endpoint_->send(batch_to_, batch_, segment_)) {
    case EndpointCore::Sent::yes:
      ++traffic_.batches_sent;
      traffic_.last_sent = timestamp();
      batch_.clear();
      return true;
    case EndpointCore::Sent::failed:  // lost like any packet; recovery resends their contents
      ++traffic_.sends_failed;
      batch_.clear();
      return true;
    case EndpointCore::Sent::blocked:
      blocked_ = true;
      endpoint_->wait_writable(shared_from_this());
      return false;
  }
  return true;
}

void Connection::resend_blocked() {
  if (!blocked_ || ending_ != Ending::open) return;
  blocked_ = false;
  if (send_batch()) flush();
}

// ngtcp2's expiry moves with nearly every packet written or read: pacing, the acknowledgement delay and loss
// detection each push it on, and the pacing of a fast sender's packets is often due by the time they are out.
// Each setting of the timer costs system calls, so the timer is only brought forward: a deadline that moved later
// is found when the timer fires, and one already due is handled next on the strand, without the timer.
void Connection::arm_timer() {
  const ngtcp2_tstamp expiry = ngtcp2_conn_get_expiry(conn_);
  if (expiry <= timestamp()) {
    if (expiry_posted_) return;
    expiry_posted_ = true;
    net::post(strand(), [weak = weak_from_this()] {
      if (auto self = weak.lock()) {
        self->expiry_posted_ = false;
        self->expire();
      }
    });
    return;
  }
  if (expiry >= armed_for_) return;
  armed_for_ = expiry;
  // ngtcp2's timestamps are the steady clock's, so the timer fires at the deadline itself, never before it.
  timer_.expires_at(std::chrono::steady_clock::time_point(
      std::chrono::ceil<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(expiry))));
  timer_.async_wait([weak = weak_from_this()](boost::system::error_code ec) {
    if (ec) return;
    if (auto self = weak.lock()) {
      self->armed_for_ = UINT64_MAX;
      self->expire();
    }
  });
}

void Connection::expire() {
  if (ending_ != Ending::open) return;
  const ngtcp2_tstamp now = timestamp();
  if (ngtcp2_conn_get_expiry(conn_) > now) return arm_timer();  // it moved later since
  if (const int rc = ngtcp2_conn_handle_expiry(conn_, now); rc != 0) return fail(rc);
  flush();
}

void Connection::fail(int liberr) {
  switch (liberr) {
    case NGTCP2_ERR_DRAINING:
      return finish(Ending::failed,
                    {wire::IoErrorKind::Other, established_ ? "connection closed by peer" : "handshake failed"});
    case NGTCP2_ERR_IDLE_CLOSE:
      return finish(Ending::failed, {wire::IoErrorKind::Other, "connection timed out"});
    case NGTCP2_ERR_HANDSHAKE_TIMEOUT:
      return finish(Ending::failed, {wire::IoErrorKind::Other, "handshake timed out"});
    case NGTCP2_ERR_DROP_CONN:
    case NGTCP2_ERR_RETRY:
      return finish(Ending::failed, {wire::IoErrorKind::Other, "connection dropped"});
    default:
      break;
  }
  ngtcp2_connection_close_error ccerr;
  ngtcp2_connection_close_error_default(&ccerr);
  if (liberr == NGTCP2_ERR_CRYPTO)
    ngtcp2_connection_close_error_set_transport_error_tls_alert(&ccerr, ngtcp2_conn_get_tls_alert(conn_), nullptr, 0);
  else
    ngtcp2_connection_close_error_set_transport_error_liberr(&ccerr, liberr, nullptr, 0);
  ngtcp2_path_storage ps;
  ngtcp2_path_storage_zero(&ps);
  ngtcp2_pkt_info info{};
  const auto n =
      ngtcp2_conn_write_connection_close(conn_, &ps.path, &info, packet_.data(), packet_.size(), &ccerr, timestamp());
  if (n > 0) (void)endpoint_->send(current_peer(), wire::ByteView(packet_).first(static_cast<std::size_t>(n)), 0);
  std::string text = alpn_refused_                 ? "no agreed application protocol"
                     : liberr == NGTCP2_ERR_CRYPTO ? "handshake failed"
                                                   : ngtcp2_strerror(liberr);
  finish(Ending::failed, {wire::IoErrorKind::Other, std::move(text)});
}

void Connection::close_here() {
  if (ending_ != Ending::open) return;
  if (!ngtcp2_conn_is_in_closing_period(conn_) && !ngtcp2_conn_is_in_draining_period(conn_)) {
    ngtcp2_connection_close_error ccerr;
    ngtcp2_connection_close_error_default(&ccerr);
    ngtcp2_connection_close_error_set_application_error(&ccerr, 0, nullptr, 0);
    ngtcp2_path_storage ps;
    ngtcp2_path_storage_zero(&ps);
    ngtcp2_pkt_info info{};
    const auto n =
        ngtcp2_conn_write_connection_close(conn_, &ps.path, &info, packet_.data(), packet_.size(), &ccerr, timestamp());
    if (n > 0) (void)endpoint_->send(current_peer(), wire::ByteView(packet_).first(static_cast<std::size_t>(n)), 0);
  }
  finish(Ending::closed_here, {wire::IoErrorKind::NotConnected, "connection closed"});
}

void Connection::wake_everyone() {
  changed_.notify_all();
  stream_opened_.notify_all();
  datagram_arrived_.notify_all();
  data_arrived_.notify_all();
  bytes_acked_.notify_all();
}

// Callers hold a reference to the connection, so forgetting it here never destroys it under their feet.
void Connection::finish(Ending ending, wire::IoError error) {
  if (ending_ != Ending::open) return;
  ending_ = ending;
  error_ = std::move(error);
  if (ending == Ending::failed && wire::debug_log_enabled()) {
    ngtcp2_conn_stat stat;
    ngtcp2_conn_get_conn_stat(conn_, &stat);
    const auto ms = [](std::uint64_t ns) { return static_cast<unsigned long long>(ns / 1'000'000); };
    const ngtcp2_tstamp now = timestamp();
    const auto ago = [&](ngtcp2_tstamp at) { return at ? ms(now - at) : 0ULL; };
    wire::debug_logf(
        "quic connection failed: %s (rtt %llu ms, variation %llu ms, probe timeout %llu ms, in flight %llu bytes%s; "
        "%llu packets read, the last %llu ms ago; %llu sends, the last %llu ms ago, %llu failed)",
        error_.text.c_str(), ms(stat.smoothed_rtt), ms(stat.rttvar), ms(ngtcp2_conn_get_pto(conn_)),
        static_cast<unsigned long long>(stat.bytes_in_flight), blocked_ ? ", waiting for the socket" : "",
        static_cast<unsigned long long>(traffic_.packets_read), ago(traffic_.last_read),
        static_cast<unsigned long long>(traffic_.batches_sent), ago(traffic_.last_sent),
        static_cast<unsigned long long>(traffic_.sends_failed));
  }
  timer_.cancel();
  datagrams_.clear();
  datagram_bytes_ = 0;
  batch_.clear();
  blocked_ = false;
  max_datagram_size_ = 0;
  queued_datagram_bytes_ = 0;
  wake_everyone();
  std::erase_if(streams_, [](const auto& entry) { return entry.second.dropped; });
  endpoint_->forget(*this, cids_);
  cids_.clear();
}

wire::IoError Connection::error() const { return error_; }

void Connection::update_datagram_limits() {
  std::size_t limit = 0;
  const ngtcp2_transport_params* remote = established_ ? ngtcp2_conn_get_remote_transport_params(conn_) : nullptr;
  if (remote && remote->max_datagram_frame_size > 3) {
    const std::size_t overhead = kDatagramOverhead + ngtcp2_conn_get_dcid(conn_)->datalen;
    const std::size_t path = ngtcp2_conn_get_path_max_tx_udp_payload_size(conn_);
    const std::size_t by_path = path > overhead ? path - overhead : 0;
    const std::size_t by_peer =
        static_cast<std::size_t>(std::min<std::uint64_t>(remote->max_datagram_frame_size - 3, 65535));
    limit = std::min(by_path, by_peer);
  }
  max_datagram_size_.store(limit, std::memory_order_relaxed);
  queued_datagram_bytes_.store(datagram_bytes_, std::memory_order_relaxed);
}

net::awaitable<wire::IoResult<void>> Connection::handshake() {
  for (;;) {
    if (established_) co_return wire::IoResult<void>{};
    if (ending_ != Ending::open) co_return std::unexpected(error_);
    auto changed = changed_.wait();
    co_await std::move(changed);
  }
}

// --- callbacks ---

int Connection::on_handshake_completed() {
  if (!endpoint_->tls().alpn_agreed(tls_.get())) {
    alpn_refused_ = true;
    return NGTCP2_ERR_CALLBACK_FAILURE;
  }
  established_ = true;
  wake_everyone();
  if (ngtcp2_conn_is_server(conn_)) endpoint_->established(shared_from_this());
  return 0;
}

int Connection::on_stream_open(std::int64_t id) {
  if (!ngtcp2_is_bidi_stream(id)) return 0;
  streams_.try_emplace(id);
  incoming_.push_back(id);
  stream_opened_.notify_all();
  return 0;
}

int Connection::on_stream_data(std::uint32_t flags, std::int64_t id, wire::ByteView data) {
  Stream* s = stream(id);
  if (!s || s->dropped) {
    // Nobody will read it: hand the credit back so the connection's window does not shrink.
    ngtcp2_conn_extend_max_stream_offset(conn_, id, data.size());
    ngtcp2_conn_extend_max_offset(conn_, data.size());
    return 0;
  }
  s->received.insert(s->received.end(), data.begin(), data.end());
  if (flags & NGTCP2_STREAM_DATA_FLAG_FIN) s->fin_received = true;
  data_arrived_.notify_all();
  return 0;
}

int Connection::on_acked(std::int64_t id, std::uint64_t offset, std::uint64_t length) {
  Stream* s = stream(id);
  if (!s) return 0;
  s->acked = std::max(s->acked, offset + length);
  while (!s->chunks.empty() && s->chunks_offset + s->chunks.front().size() <= s->acked) {
    s->chunks_offset += s->chunks.front().size();
    s->chunks.pop_front();
  }
  bytes_acked_.notify_all();
  return 0;
}

int Connection::on_stream_close(std::int64_t id) {
  if (!ngtcp2_conn_is_local_stream(conn_, id) && ngtcp2_is_bidi_stream(id))
    ngtcp2_conn_extend_max_streams_bidi(conn_, 1);
  Stream* s = stream(id);
  if (!s) return 0;
  s->closed = true;
  if (!s->fin_received) s->reset = true;
  wake_everyone();
  forget_if_done(id);
  return 0;
}

// Only the reading direction ended: what we write still goes out, then our end. When the peer stops reading,
// ngtcp2 refuses further stream data with STREAM_SHUT_WR, and that stops our writing.
int Connection::on_stream_reset(std::int64_t id) {
  if (Stream* s = stream(id)) {
    s->reset = true;
    wake_everyone();
  }
  return 0;
}

int Connection::on_datagram(wire::ByteView data) {
  received_datagrams_.emplace_back(data.begin(), data.end());
  received_datagram_bytes_ += data.size();
  while (received_datagram_bytes_ > kReceivedDatagramBuffer) {  // a slow reader loses the oldest
    received_datagram_bytes_ -= received_datagrams_.front().size();
    received_datagrams_.pop_front();
  }
  datagram_arrived_.notify_all();
  return 0;
}

int Connection::on_new_connection_id(ngtcp2_cid* cid, std::uint8_t* token, std::size_t length) {
  cid->datalen = length;
  gnutls_rnd(GNUTLS_RND_NONCE, cid->data, length);
  const auto secret = endpoint_->reset_secret();
  if (ngtcp2_crypto_generate_stateless_reset_token(token, secret.data(), secret.size(), cid) != 0)
    return NGTCP2_ERR_CALLBACK_FAILURE;
  register_cid(*cid);
  return 0;
}

int Connection::on_remove_connection_id(const ngtcp2_cid* cid) {
  const auto key = cid_key(cid->data, cid->datalen);
  endpoint_->remove_cid(key);
  std::erase(cids_, key);
  return 0;
}

// --- link operations ---

net::awaitable<wire::IoResult<std::int64_t>> Connection::open_stream() {
  for (;;) {
    if (ending_ != Ending::open) co_return std::unexpected(error_);
    if (closing_) co_return std::unexpected(wire::IoError{wire::IoErrorKind::NotConnected, "connection closed"});
    std::int64_t id = -1;
    const int rc = ngtcp2_conn_open_bidi_stream(conn_, &id, nullptr);
    if (rc == 0) {
      streams_.try_emplace(id);
      co_return id;
    }
    if (rc != NGTCP2_ERR_STREAM_ID_BLOCKED)
      co_return std::unexpected(wire::IoError{wire::IoErrorKind::Other, ngtcp2_strerror(rc)});
    auto changed = changed_.wait();  // until the peer allows more streams
    co_await std::move(changed);
  }
}

net::awaitable<wire::IoResult<std::int64_t>> Connection::accept_stream() {
  for (;;) {
    if (!incoming_.empty()) {
      const std::int64_t id = incoming_.front();
      incoming_.pop_front();
      co_return id;
    }
    if (ending_ != Ending::open) co_return std::unexpected(error_);
    auto opened = stream_opened_.wait();
    co_await std::move(opened);
  }
}

net::awaitable<wire::IoResult<void>> Connection::send_datagram(wire::Bytes bytes) {
  if (ending_ != Ending::open) co_return std::unexpected(error_);
  if (closing_) co_return std::unexpected(wire::IoError{wire::IoErrorKind::NotConnected, "connection closed"});
  const ngtcp2_transport_params* remote = ngtcp2_conn_get_remote_transport_params(conn_);
  if (!remote || remote->max_datagram_frame_size == 0)
    co_return std::unexpected(wire::IoError{wire::IoErrorKind::Other, "the peer takes no datagrams"});
  if (bytes.size() > max_datagram_size()) {
    if (bytes.size() < kNeverFits) co_return wire::IoResult<void>{};  // dropped, as the path would lose it
    co_return std::unexpected(wire::IoError{wire::IoErrorKind::Other, "datagram is too large"});
  }
  datagram_bytes_ += bytes.size();
  datagrams_.push_back(std::move(bytes));
  while (datagram_bytes_ > kDatagramSendBuffer) {  // the oldest give way; sending never waits
    datagram_bytes_ -= datagrams_.front().size();
    datagrams_.pop_front();
  }
  flush();
  co_return wire::IoResult<void>{};
}

net::awaitable<wire::IoResult<wire::Bytes>> Connection::receive_datagram() {
  for (;;) {
    if (!received_datagrams_.empty()) {
      wire::Bytes d = std::move(received_datagrams_.front());
      received_datagrams_.pop_front();
      received_datagram_bytes_ -= d.size();
      co_return d;
    }
    if (ending_ != Ending::open) co_return std::unexpected(error_);
    auto arrived = datagram_arrived_.wait();
    co_await std::move(arrived);
  }
}

// --- streams ---

Connection::Stream* Connection::stream(std::int64_t id) {
  const auto it = streams_.find(id);
  return it == streams_.end() ? nullptr : &it->second;
}

const Connection::Stream* Connection::stream(std::int64_t id) const {
  const auto it = streams_.find(id);
  return it == streams_.end() ? nullptr : &it->second;
}

wire::IoError Connection::stream_error(const Stream* s) const {
  if (ending_ == Ending::failed) return error_;
  if (ending_ == Ending::closed_here || !s) return {wire::IoErrorKind::NotConnected, "connection closed"};
  return {wire::IoErrorKind::ConnectionAborted, "stream reset by peer"};
}

net::awaitable<wire::IoResult<std::size_t>> Connection::read(std::int64_t id, std::span<std::uint8_t> buffer) {
  for (;;) {
    Stream* s = stream(id);
    if (s && s->read_position < s->received.size()) {
      const std::size_t n = std::min(buffer.size(), s->received.size() - s->read_position);
      std::memcpy(buffer.data(), s->received.data() + s->read_position, n);
      s->read_position += n;
      if (s->read_position == s->received.size()) {
        s->received.clear();
        s->read_position = 0;
      } else if (s->read_position >= 65536 && s->read_position * 2 >= s->received.size()) {
        s->received.erase(s->received.begin(), s->received.begin() + static_cast<std::ptrdiff_t>(s->read_position));
        s->read_position = 0;
      }
      if (ending_ == Ending::open && n > 0) {
        ngtcp2_conn_extend_max_stream_offset(conn_, id, n);
        ngtcp2_conn_extend_max_offset(conn_, n);
        flush();
      }
      co_return n;
    }
    if (buffer.empty() || (s && s->fin_received)) co_return 0;
    // The link was dropped here: its streams read as ended.
    if (ending_ == Ending::closed_here) co_return 0;
    if (!s || s->reset || ending_ != Ending::open) co_return std::unexpected(stream_error(s));
    auto arrived = data_arrived_.wait();
    co_await std::move(arrived);
  }
}

net::awaitable<wire::IoResult<std::size_t>> Connection::write(std::int64_t id, wire::ByteView bytes) {
  for (;;) {
    Stream* s = stream(id);
    if (ending_ != Ending::open || !s || s->write_stopped) co_return std::unexpected(stream_error(s));
    if (closing_) co_return std::unexpected(wire::IoError{wire::IoErrorKind::NotConnected, "connection closed"});
    if (s->fin_wanted) co_return std::unexpected(wire::IoError{wire::IoErrorKind::NotConnected, "stream is shut down"});
    if (bytes.empty()) co_return 0;
    const std::uint64_t buffered = s->end - s->acked;
    if (buffered < kStreamSendBuffer) {
      const std::size_t n = std::min<std::size_t>(bytes.size(), kStreamSendBuffer - buffered);
      if (s->chunks.empty()) s->chunks_offset = s->acked;
      s->chunks.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      s->end += n;
      flush();
      co_return n;
    }
    auto acked = bytes_acked_.wait();  // until the peer acknowledges some of what is buffered
    co_await std::move(acked);
  }
}

net::awaitable<wire::IoResult<void>> Connection::flush_stream(std::int64_t id) {
  const Stream* s = stream(id);
  if (ending_ == Ending::failed || !s || s->write_stopped) co_return std::unexpected(stream_error(s));
  co_return wire::IoResult<void>{};
}

net::awaitable<wire::IoResult<void>> Connection::shutdown(std::int64_t id) {
  Stream* s = stream(id);
  if (ending_ != Ending::open || !s) co_return std::unexpected(stream_error(s));
  s->fin_wanted = true;
  flush();
  co_return wire::IoResult<void>{};
}

void Connection::drop_stream(std::int64_t id) {
  Stream* s = stream(id);
  if (!s) return;
  s->dropped = true;
  if (ending_ == Ending::open && !s->closed) {
    // Unread bytes will never be read: return their credit and ask the peer to stop sending.
    const std::size_t unread = s->received.size() - s->read_position;
    if (unread > 0) {
      ngtcp2_conn_extend_max_stream_offset(conn_, id, unread);
      ngtcp2_conn_extend_max_offset(conn_, unread);
    }
    if (!s->fin_received && !s->reset) ngtcp2_conn_shutdown_stream_read(conn_, id, 0);
    s->fin_wanted = true;  // what was written still arrives, then the end
    s->received.clear();
    s->read_position = 0;
    flush();
  }
  forget_if_done(id);
}

void Connection::forget_if_done(std::int64_t id) {
  const Stream* s = stream(id);
  if (s && s->dropped && (s->closed || ending_ != Ending::open)) streams_.erase(id);
}

}  // namespace varno::transport::quic_detail
