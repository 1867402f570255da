#pragma once
// Counts the exceptions caught in this program's code, on every thread, so that a test can show a path raises
// none: an exception that unwinds through coroutines is caught and handed on at each level it leaves.
#include <cstdint>

namespace varno::test {

[[nodiscard]] std::uint64_t caught_exceptions();

}  // namespace varno::test
