#include "viewer/remote_request.h"

#include <QDebug>
#include <QPointer>

#include <utility>

#include "account/profile_look.h"
#include "sharing/share_failure_text.h"

namespace varno::app {

QString lockOutText(std::uint32_t seconds) {
  const auto minutes = static_cast<int>((seconds + 59) / 60);
  return qtTrId("requestLockedOut", minutes);
}

RemoteRequest::RemoteRequest(std::shared_ptr<JoiningHandle> joining, MeStep me, std::optional<Unlock> unlock,
                             std::optional<QString> own_device_id, std::function<void(Entry)> enter, QObject* parent)
    : QObject(parent),
      joining_(std::move(joining)),
      me_(std::move(me)),
      unlock_(std::move(unlock)),
      own_device_id_(std::move(own_device_id)),
      enter_(std::move(enter)) {}

RemoteRequest::~RemoteRequest() {
  if (ending_ != Ending::SessionOpened) stopJoin();
}

QString RemoteRequest::sharerName() const { return QString::fromStdString(joining_->sharer().typed_name); }

QString RemoteRequest::sharerDevice() const { return QString::fromStdString(joining_->sharer().device_name); }

QString RemoteRequest::sharerKind() const { return QString::fromStdString(joining_->sharer().kind); }

QString RemoteRequest::sharerOs() const { return QString::fromStdString(joining_->sharer().os); }

QString RemoteRequest::sharerAppVersion() const { return QString::fromStdString(joining_->sharer().app_version); }

QString RemoteRequest::sharerPhoto() const { return round_photo_url(joining_->sharer().photo); }

void RemoteRequest::setSnapshot(const QString& address) {
  snapshot_ = address;
  emit changed();
}

QString RemoteRequest::closingText() const {
  if (ending_ != Ending::Refused || !failure_) return ending_text_;
  return own_device_id_ ? ownDeviceFailureText(*failure_) : failureText(*failure_);
}

void RemoteRequest::send() {
  if (stage_ != Stage::Ready) return;
  stage_ = Stage::Waiting;
  emit changed();
  me_([self = QPointer(this)](api::PeerInfo me) {
    if (self && self->stage_ == Stage::Waiting) self->sendAs(me);
  });
}

void RemoteRequest::sendAs(const api::PeerInfo& me) {
  auto done = [self = QPointer(this)](JoinOutcome<bool> answer) {
    if (self && self->stage_ == Stage::Waiting) self->answered(std::move(answer));
  };
  // The other device's password is needed for this one request and kept no longer.
  if (const auto unlock = std::exchange(unlock_, std::nullopt))
    joining_->requestUnattended(me, unlock->secret, unlock->ticket, std::move(done));
  else
    joining_->requestAccess(me, std::move(done));
}

void RemoteRequest::answered(JoinOutcome<bool> answer) {
  if (answer) {
    stage_ = Stage::Entered;
    ending_ = Ending::SessionOpened;
    enter_(Entry{joining_, *answer, own_device_id_});
    emit changed();
    return;
  }
  if (const auto* broken = std::get_if<BrokenCall>(&answer.error())) {
    qWarning().noquote() << "the access request broke:" << broken->text;
    close(Ending::Broken, qtTrId("requestBroken"));
    return;
  }
  const auto failure = std::get<api::ShareFailure>(answer.error());
  if (failure == api::ShareFailure::cancelled) {
    close(Ending::Cancelled);
    return;
  }
  failure_ = own_device_id_ ? ownDeviceFailure(failure) : failure;
  const std::uint32_t locked = failure == api::ShareFailure::locked ? joining_->lockedSeconds() : 0;
  if (locked > 0)
    close(Ending::LockedOut, lockOutText(locked));
  else
    close(Ending::Refused);
}

void RemoteRequest::cancel() {
  if (stage_ == Stage::Entered || stage_ == Stage::Closed) return;
  close(Ending::Cancelled);
}

void RemoteRequest::close(Ending ending, QString text) {
  stage_ = Stage::Closed;
  ending_ = ending;
  ending_text_ = std::move(text);
  stopJoin();
  emit changed();
}

void RemoteRequest::stopJoin() {
  if (std::exchange(stopped_, true)) return;
  joining_->stop([](JoinOutcome<void>) {});
}

}  // namespace varno::app
