#include "session/sharing/peer_pairing.h"

#include "protocol-share/secure/pairing.h"

namespace varno::session::inline sharing {

namespace net = boost::asio;

namespace {

std::pair<spake2::Spake2, spake2::Message> start_spake2(spake2::Side side, const std::string& secret) {
  return spake2::Spake2::start(side, wire::as_bytes(secret), wire::as_bytes(secure::pairing_identity_a),
                               wire::as_bytes(secure::pairing_identity_b));
}

net::awaitable<std::expected<void, secure::SecureError>> send(PairingTransport& link, wire::Bytes message) {
  if (auto sent = co_await link.send(std::move(message)); !sent)
    co_return std::unexpected(secure::SecureError::io(sent.error()));
  co_return std::expected<void, secure::SecureError>{};
}

net::awaitable<std::expected<wire::Bytes, secure::SecureError>> receive(PairingTransport& link) {
  auto got = co_await link.receive();
  if (!got) co_return std::unexpected(secure::SecureError::io(got.error()));
  co_return std::move(*got);
}

}  // namespace

net::awaitable<PairingResult> pair_as_sharer(PairingTransport& link, std::string secret, std::string join_id) {
  auto [state, own_message] = start_spake2(spake2::Side::a, secret);
  auto viewer_message = co_await receive(link);
  if (!viewer_message) co_return std::unexpected(std::move(viewer_message.error()));
  if (auto sent = co_await send(link, wire::Bytes(own_message.begin(), own_message.end())); !sent)
    co_return std::unexpected(std::move(sent.error()));
  auto key = secure::spake2_finish(std::move(state), *viewer_message);
  if (!key) co_return std::unexpected(std::move(key.error()));

  auto builder = secure::noise_builder(*key, secure::noise_prologue(wire::as_bytes(join_id)));
  if (!builder) co_return std::unexpected(std::move(builder.error()));
  auto handshake = builder->build_responder();
  if (!handshake) co_return std::unexpected(secure::SecureError::crypto(handshake.error()));
  auto first = co_await receive(link);
  if (!first) co_return std::unexpected(std::move(first.error()));
  if (auto read = secure::noise_read_handshake(*handshake, *first); !read)
    co_return std::unexpected(std::move(read.error()));
  auto answer = secure::noise_write_handshake(*handshake);
  if (!answer) co_return std::unexpected(std::move(answer.error()));
  if (auto sent = co_await send(link, std::move(*answer)); !sent) co_return std::unexpected(std::move(sent.error()));
  co_return secure::SecureSession::from_handshake(std::move(*handshake));
}

net::awaitable<PairingResult> pair_as_viewer(PairingTransport& link, std::string secret, std::string join_id) {
  auto [state, own_message] = start_spake2(spake2::Side::b, secret);
  if (auto sent = co_await send(link, wire::Bytes(own_message.begin(), own_message.end())); !sent)
    co_return std::unexpected(std::move(sent.error()));
  auto sharer_message = co_await receive(link);
  if (!sharer_message) co_return std::unexpected(std::move(sharer_message.error()));
  auto key = secure::spake2_finish(std::move(state), *sharer_message);
  if (!key) co_return std::unexpected(std::move(key.error()));

  auto builder = secure::noise_builder(*key, secure::noise_prologue(wire::as_bytes(join_id)));
  if (!builder) co_return std::unexpected(std::move(builder.error()));
  auto handshake = builder->build_initiator();
  if (!handshake) co_return std::unexpected(secure::SecureError::crypto(handshake.error()));
  auto first = secure::noise_write_handshake(*handshake);
  if (!first) co_return std::unexpected(std::move(first.error()));
  if (auto sent = co_await send(link, std::move(*first)); !sent) co_return std::unexpected(std::move(sent.error()));
  auto answer = co_await receive(link);
  if (!answer) co_return std::unexpected(std::move(answer.error()));
  if (auto read = secure::noise_read_handshake(*handshake, *answer); !read)
    co_return std::unexpected(std::move(read.error()));
  co_return secure::SecureSession::from_handshake(std::move(*handshake));
}

}  // namespace varno::session::sharing
