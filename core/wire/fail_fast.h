#pragma once
// The one way a broken invariant ends the process: a line on the diagnostic output, then abort.
#include <string_view>

namespace varno::wire {

[[noreturn]] void fail_fast(std::string_view what) noexcept;

}  // namespace varno::wire
