#include "media/pace_limit.h"

#include <utility>

namespace varno::media {

void PaceLimit::install_log_sink(LogSink sink) {
  std::lock_guard guard(sink_lock_);
  sink_ = std::move(sink);
}

bool PaceLimit::has_log_sink() {
  std::lock_guard guard(sink_lock_);
  return static_cast<bool>(sink_);
}

}  // namespace varno::media
