#pragma once
// Request numbers of one signalling connection. The Hello, the first Envelope of a connection, is request 1 and
// every later request takes the next number. Notices (RelayLatency, SessionActive) carry none: their request_id
// is 0, absent on the wire, and the counter does not move. Answers are matched by arrival order and tag alone,
// so a received request_id is never read.
#include <cstdint>

#include "protocol-rendezvous/body.h"

namespace varno::rendezvous {

class RequestCounter {
 public:
  // The number for the next request; the counter moves on.
  std::uint64_t take() { return next_++; }

 private:
  std::uint64_t next_ = 1;
};

template <EnvelopeBody Body>
[[nodiscard]] v1::Envelope request_envelope(RequestCounter& counter, Body body) {
  v1::Envelope envelope = with_body(std::move(body));
  envelope.set_request_id(counter.take());
  return envelope;
}

template <EnvelopeBody Body>
[[nodiscard]] v1::Envelope notice_envelope(Body body) {
  return with_body(std::move(body));
}

}  // namespace varno::rendezvous
