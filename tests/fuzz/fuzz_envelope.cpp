// Arbitrary bytes as a signalling message: whatever decodes must encode to bytes that decode again to the same
// encoding.
#include "protocol-rendezvous/envelope.h"
#include "wire/fail_fast.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varno::rendezvous;
  auto decoded = envelope::decode({data, size});
  if (!decoded) return 0;
  const varno::wire::Bytes once = envelope::encode_to_vec(*decoded);
  auto again = envelope::decode(once);
  if (!again) varno::wire::fail_fast("a re-encoded envelope does not decode");
  if (envelope::encode_to_vec(*again) != once)
    varno::wire::fail_fast("a re-encoded envelope changes when decoded and encoded again");
  return 0;
}
