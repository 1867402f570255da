#include "update/remote_update.h"

#include "common/services/core_services.h"

namespace varno::app {
namespace {

QString failureName(UpdateFailure failure) {
  switch (failure) {
    case UpdateFailure::download: return QStringLiteral("UpdateFailure.download");
    case UpdateFailure::notGenuine: return QStringLiteral("UpdateFailure.notGenuine");
    case UpdateFailure::notStarted: return QStringLiteral("UpdateFailure.notStarted");
  }
  return {};
}

QString failureName(api::ShareFailure failure) { return QString::fromUtf8(to_string(failure)); }

}  // namespace

void RemoteUpdate::follow(ShareFlow& flow, Updates& updates) {
  auto* follower = new RemoteUpdate(flow, updates);
  follower->setParent(&flow);
  connect(&flow, &ShareFlow::changed, follower, &RemoteUpdate::flowChanged);
  follower->flowChanged();
}

RemoteUpdate::RemoteUpdate(ShareFlow& flow, Updates& updates) : flow_(&flow), updates_(&updates) {}

bool RemoteUpdate::withControl() const { return flow_ && flow_->control(); }

void RemoteUpdate::flowChanged() {
  if (!flow_ || flow_->stage() == ShareFlow::Stage::Ended) return stop();
  if (sharing_ || flow_->stage() != ShareFlow::Stage::Sharing || !flow_->control()) return;
  sharing_ = flow_->sharingHandle();
  if (!sharing_ || !updates_) return;
  connect(updates_, &Updates::changed, this, &RemoteUpdate::offer);
  offer();
  takeOrders();
}

void RemoteUpdate::offer() {
  if (!sharing_ || stopped_ || preparing_ || !updates_) return;
  updates_->installsFromAfar([self = QPointer(this)](bool can) {
    if (!self || self->stopped_ || !self->updates_) return;
    // Only a viewer with control is offered anything, and only the version this computer has on offer.
    const auto& offer = self->updates_->offer();
    const QString version = can && offer && self->withControl() ? offer->version : QString();
    self->sharing_->offerUpdate(version, [version](ShareOutcome<void> sent) {
      if (!sent) ask_note(QStringLiteral("offering update ") + version + QStringLiteral(" failed: ") +
                          failureName(sent.error()));
    });
  });
}

void RemoteUpdate::takeOrders() {
  if (stopped_ || !sharing_) return;
  sharing_->nextUpdateOrder([self = QPointer(this)](ShareOutcome<QString> order) {
    if (!self || !order || self->stopped_) return;
    self->ordered(*order);
  });
}

void RemoteUpdate::ordered(const QString& version) {
  const auto& offer = updates_ ? updates_->offer() : std::nullopt;
  if (!withControl() || preparing_ || !offer || offer->version != version) return takeOrders();
  updates_->installsFromAfar([self = QPointer(this), version](bool can) {
    if (!self || self->stopped_) return;
    if (!can || !self->updates_ || self->preparing_) return self->takeOrders();
    self->preparing_ = true;
    self->updates_->prepareFromAfar(version, [self, version](std::expected<PreparedUpdate, UpdateFailure> prepared) {
      if (prepared && (!self || self->stopped_)) return removeDownload(prepared->installer);
      if (!self) return;
      if (!prepared) {
        ask_note(QStringLiteral("update ") + version + QStringLiteral(" from afar not ready: ") +
                 failureName(prepared.error()));
        self->preparing_ = false;
        self->offer();
        return self->takeOrders();
      }
      // The session's end may take this follower with its flow: the install holds on to the updates alone.
      self->sharing_->endForUpdate([updates = self->updates_, version,
                                    prepared = std::move(*prepared)](ShareOutcome<void> ended) mutable {
        if (!ended)
          ask_note(QStringLiteral("ending the session for an update failed: ") + failureName(ended.error()));
        if (!updates) return removeDownload(prepared.installer);
        updates->installFromAfar(std::move(prepared), [version](std::optional<UpdateFailure> failure) {
          if (failure)
            ask_note(QStringLiteral("update ") + version + QStringLiteral(" from afar did not start: ") +
                     failureName(*failure));
        });
      });
      self->stop();
    });
  });
}

void RemoteUpdate::stop() {
  if (stopped_) return;
  stopped_ = true;
  if (flow_) disconnect(flow_, nullptr, this, nullptr);
  if (updates_) disconnect(updates_, nullptr, this, nullptr);
}

}  // namespace varno::app
