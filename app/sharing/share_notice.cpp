#include "sharing/share_notice.h"

#include "sharing/share_failure_text.h"

namespace varno::app {

QString ShareNotice::text() const {
  switch (kind) {
    case Kind::Failed: return failureText(failure);
    case Kind::RequestWithdrawn: return qtTrId("requestWithdrawn");
    case Kind::Text: return ready_text;
  }
  return ready_text;
}

}  // namespace varno::app
