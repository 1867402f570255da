#include "viewer/activity_notes.h"

namespace varno::app {

void ActivityNotes::note() {
  const auto now = now_();
  if (last_ && now - *last_ < activity_gap) return;
  last_ = now;
  reach_();
}

}  // namespace varno::app
