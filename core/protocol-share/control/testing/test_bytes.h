#pragma once
// Joining byte vectors for the tests of the control messages.
#include "wire/bytes.h"

namespace varno::share::test {

inline wire::Bytes cat(wire::Bytes a, const wire::Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace varno::share::test
