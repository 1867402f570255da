#include "devices/core_own_watch.h"

#include "sharing/core_outcome.h"

namespace varno::app {

void CoreOwnWatch::next(ShareDone<OwnDeviceEvent> done) {
  handle_.nextEvent([this, done = std::move(done)](Outcome<api::OwnEvent, api::ShareFailure> outcome) mutable {
    auto event = shareOutcome<api::OwnEvent>(std::move(outcome));
    if (!event) return done(std::unexpected(event.error()));
    if (auto mapped = ownDeviceEventFrom(*event)) return done(std::move(*mapped));
    // A notice this side cannot read costs only that event; the watch outlives its pending call.
    next(std::move(done));
  });
}

void CoreOwnWatch::decline(const QString& ask_id, ShareDone<void> done) {
  handle_.decline(ask_id.toStdString(), [done = std::move(done)](Outcome<void, api::ShareFailure> outcome) mutable {
    done(shareOutcome<void>(std::move(outcome)));
  });
}

void CoreOwnWatch::close(std::move_only_function<void()> done) {
  handle_.close([this, done = std::move(done)](Outcome<void, NoFailure> closed) mutable {
    if (!closed) noteCallPanic(closed.error());
    handle_.dispose();
    done();
  });
}

}  // namespace varno::app
