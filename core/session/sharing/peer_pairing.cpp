#include "session/sharing/peer_pairing.h"

#include "protocol-share/secure/pairing.h"

namespace varno::session::inline sharing {

namespace net = boost::asio;

namespace {

std::pair<spake2::Spake2, spake2::Message> start_spake2(spake2::Side side, const std::string& secret) {
  return spake2::Spake2::start(side, as_bytes(secret), as_bytes(pairing_identity_a), as_bytes(pairing_identity_b));
}

net::awaitable<std::expected<void, SecureError>> send(PairingTransport& link, Bytes message) {
  if (auto sent = co_await link.send(std::move(message)); !sent) co_return std::unexpected(SecureError::io(sent.error()));
  co_return std::expected<void, SecureError>{};
}

net::awaitable<std::expected<Bytes, SecureError>> receive(PairingTransport& link) {
  auto got = co_await link.receive();
  if (!got) co_return std::unexpected(SecureError::io(got.error()));
  co_return std::move(*got);
}

}  // namespace

net::awaitable<PairingResult> pair_as_sharer(PairingTransport& link, std::string secret, std::string join_id) {
  auto [state, own_message] = start_spake2(spake2::Side::a, secret);
  auto viewer_message = co_await receive(link);
  if (!viewer_message) co_return std::unexpected(std::move(viewer_message.error()));
  if (auto sent = co_await send(link, Bytes(own_message.begin(), own_message.end())); !sent)
    co_return std::unexpected(std::move(sent.error()));
  auto key = spake2_finish(std::move(state), *viewer_message);
  if (!key) co_return std::unexpected(std::move(key.error()));

  auto builder = noise_builder(*key, noise_prologue(as_bytes(join_id)));
  if (!builder) co_return std::unexpected(std::move(builder.error()));
  auto handshake = builder->build_responder();
  if (!handshake) co_return std::unexpected(SecureError::crypto(handshake.error()));
  auto first = co_await receive(link);
  if (!first) co_return std::unexpected(std::move(first.error()));
  if (auto read = noise_read_handshake(*handshake, *first); !read) co_return std::unexpected(std::move(read.error()));
  auto answer = noise_write_handshake(*handshake);
  if (!answer) co_return std::unexpected(std::move(answer.error()));
  if (auto sent = co_await send(link, std::move(*answer)); !sent) co_return std::unexpected(std::move(sent.error()));
  co_return SecureSession::from_handshake(std::move(*handshake));
}

net::awaitable<PairingResult> pair_as_viewer(PairingTransport& link, std::string secret, std::string join_id) {
  auto [state, own_message] = start_spake2(spake2::Side::b, secret);
  if (auto sent = co_await send(link, Bytes(own_message.begin(), own_message.end())); !sent)
    co_return std::unexpected(std::move(sent.error()));
  auto sharer_message = co_await receive(link);
  if (!sharer_message) co_return std::unexpected(std::move(sharer_message.error()));
  auto key = spake2_finish(std::move(state), *sharer_message);
  if (!key) co_return std::unexpected(std::move(key.error()));

  auto builder = noise_builder(*key, noise_prologue(as_bytes(join_id)));
  if (!builder) co_return std::unexpected(std::move(builder.error()));
  auto handshake = builder->build_initiator();
  if (!handshake) co_return std::unexpected(SecureError::crypto(handshake.error()));
  auto first = noise_write_handshake(*handshake);
  if (!first) co_return std::unexpected(std::move(first.error()));
  if (auto sent = co_await send(link, std::move(*first)); !sent) co_return std::unexpected(std::move(sent.error()));
  auto answer = co_await receive(link);
  if (!answer) co_return std::unexpected(std::move(answer.error()));
  if (auto read = noise_read_handshake(*handshake, *answer); !read) co_return std::unexpected(std::move(read.error()));
  co_return SecureSession::from_handshake(std::move(*handshake));
}

}  // namespace varno::session::sharing
