#pragma once
// Two sessions that finished one handshake with each other under a fixed key: a working pair for tests and
// benchmarks that do not need to run the pairing itself.
#include <memory>
#include <string_view>

#include "protocol-share/secure/pairing.h"
#include "protocol-share/secure/session.h"
#include "wire/fail_fast.h"

namespace varno::test {

struct SessionPair {
  std::shared_ptr<SecureSession> sharer;
  std::shared_ptr<SecureSession> viewer;
};

inline void check_fixed_handshake(bool ok) {
  if (!ok) fail_fast("the fixed-key handshake failed");
}

inline SessionPair paired_sessions(std::string_view join_id = "join-test") {
  Key32 key;
  key.bytes.fill(0x42);
  auto builder = noise_builder(key, noise_prologue(as_bytes(join_id)));
  check_fixed_handshake(builder.has_value());
  auto initiator = builder->build_initiator();
  auto responder = builder->build_responder();
  auto first = noise_write_handshake(*initiator);
  check_fixed_handshake(first && noise_read_handshake(*responder, *first));
  auto second = noise_write_handshake(*responder);
  check_fixed_handshake(second && noise_read_handshake(*initiator, *second));
  return {*SecureSession::from_handshake(std::move(*responder)), *SecureSession::from_handshake(std::move(*initiator))};
}

}  // namespace varno::test
