// Opens arbitrary bytes as stream records, message records and datagrams on a fresh session per input, and
// records that the peer sealed around arbitrary plaintexts and nonces, so that the rules after the decryption
// are reached too. Traps when a nonce is accepted against the replay rules.
//
// Input: commands of [kind][length: u16 big-endian][bytes]. Kinds 0-2 open the bytes as they are; kinds 3-5 take
// the first 8 bytes as a nonce and let the peer seal the rest before opening.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "protocol-share/secure/pairing.h"
#include "protocol-share/secure/session.h"

namespace {

using namespace varno;

struct Transports {
  noise::NoiseTransport ours;
  noise::NoiseTransport peers;
};

// One handshake with fixed keys, so every run starts from the same session keys.
const Transports& transports() {
  static const Transports t = [] {
    secure::Key32 key, e1, e2;
    key.bytes.fill(1);
    e1.bytes.fill(2);
    e2.bytes.fill(3);
    auto builder = secure::noise_builder(key, secure::noise_prologue(wire::as_bytes("fuzz")));
    auto peer_builder = *builder;
    builder->set_fixed_ephemeral_for_test(e1);
    peer_builder.set_fixed_ephemeral_for_test(e2);
    auto ours = builder->build_responder();
    auto peers = peer_builder.build_initiator();
    auto first = secure::noise_write_handshake(*peers);
    if (!secure::noise_read_handshake(*ours, *first)) __builtin_trap();
    auto second = secure::noise_write_handshake(*ours);
    if (!secure::noise_read_handshake(*peers, *second)) __builtin_trap();
    return Transports{*std::move(*ours).into_stateless_transport(), *std::move(*peers).into_stateless_transport()};
  }();
  return t;
}

std::optional<wire::Bytes> seal_by_peer(wire::ByteView command) {
  if (command.size() < 8) return std::nullopt;
  const std::uint64_t nonce = wire::read_be<std::uint64_t>(command.data());
  const wire::ByteView plaintext = command.subspan(8);
  wire::Bytes out(command.begin(), command.end());
  out.resize(out.size() + 16);
  if (!transports().peers.write_message(nonce, std::span(out).subspan(8))) return std::nullopt;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  secure::SecureSession session(transports().ours);
  std::set<std::uint64_t> datagram_nonces;
  std::map<std::uint8_t, std::uint64_t> channel_last;

  wire::ByteView in(data, size);
  while (in.size() >= 3) {
    const std::uint8_t kind = in[0] % 6;
    const std::size_t len = std::min<std::size_t>(wire::read_be<std::uint16_t>(in.data() + 1), in.size() - 3);
    wire::ByteView command = in.subspan(3, len);
    in = in.subspan(3 + len);

    wire::Bytes sealed;
    if (kind >= 3) {
      auto s = seal_by_peer(command);
      if (!s) continue;
      sealed = std::move(*s);
      command = sealed;
    }
    if (command.size() < 8) {
      if (session.open_stream_record(command) || session.open_message_record(command) ||
          session.open_datagram(command)) {
        __builtin_trap();
      }
      continue;
    }
    const std::uint64_t nonce = wire::read_be<std::uint64_t>(command.data());
    std::optional<std::uint8_t> channel;
    switch (kind % 3) {
      case 0:
        if (auto r = session.open_stream_record(command)) channel = r->channel;
        break;
      case 1:
        if (auto r = session.open_message_record(command)) channel = r->channel;
        break;
      case 2:
        if (auto r = session.open_datagram(command)) {
          if (!datagram_nonces.insert(nonce).second) __builtin_trap();  // a datagram accepted twice
        }
        break;
    }
    if (channel) {
      auto last = channel_last.find(*channel);
      if (last != channel_last.end() && last->second >= nonce) __builtin_trap();  // nonces must grow per channel
      channel_last[*channel] = nonce;
    }
  }
  return 0;
}
