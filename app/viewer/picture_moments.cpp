#include "viewer/picture_moments.h"

#include <chrono>

#include "wire/debug_log.h"

namespace varno::app {

void note_picture_moment(const char* moment) noexcept {
  if (!wire::debug_log_enabled()) return;
  const auto us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
  wire::debug_logf("picture %s at %lld us", moment, static_cast<long long>(us.count()));
}

}  // namespace varno::app
