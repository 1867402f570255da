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
  std::shared_ptr<secure::SecureSession> sharer;
  std::shared_ptr<secure::SecureSession> viewer;
};

inline void check_fixed_handshake(bool ok) {
  if (!ok) wire::fail_fast("the fixed-key handshake failed");
}

inline SessionPair paired_sessions(std::string_view join_id = "join-test") {
  secure::Key32 key;
  key.bytes.fill(0x42);
  auto builder = secure::noise_builder(key, secure::noise_prologue(wire::as_bytes(join_id)));
  check_fixed_handshake(builder.has_value());
  auto initiator = builder->build_initiator();
  auto responder = builder->build_responder();
  auto first = secure::noise_write_handshake(*initiator);
  check_fixed_handshake(first && secure::noise_read_handshake(*responder, *first));
  auto second = secure::noise_write_handshake(*responder);
  check_fixed_handshake(second && secure::noise_read_handshake(*initiator, *second));
  return {*secure::SecureSession::from_handshake(std::move(*responder)),
          *secure::SecureSession::from_handshake(std::move(*initiator))};
}

}  // namespace varno::test
