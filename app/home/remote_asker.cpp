#include "home/remote_asker.h"

#include <QDebug>

#include <utility>

#include "home/incoming_links.h"
#include "sharing/share_failure_text.h"

namespace varno::app {

RemoteAsker::RemoteAsker(JoinStarter& starter, AskerIdentity& identity, IncomingLinks* links,
                         std::function<void(RemoteRequest::Entry)> enter, QObject* parent)
    : QObject(parent),
      starter_(starter),
      identity_(identity),
      links_(links),
      enter_(std::move(enter)),
      typed_name_(starter.suggestedName().trimmed()) {
  if (links_) connect(links_, &IncomingLinks::arrivedLink, this, &RemoteAsker::takeLink);
  takeLink();
}

QString RemoteAsker::name() const { return identity_.fromAccount() ? identity_.seenAs() : typed_name_; }

QString RemoteAsker::failureText() const {
  if (failure_) return varno::app::failureText(*failure_);
  return broken_ ? qtTrId("requestBroken") : QString();
}

void RemoteAsker::takeLink() {
  if (busy_ || !links_ || !links_->pending()) return;
  offered_link_ = links_->take();
  emit changed();
}

void RemoteAsker::acceptLink() {
  if (busy_) return;
  const auto link = std::exchange(offered_link_, std::nullopt);
  emit changed();
  if (link) askTarget(*link);
}

void RemoteAsker::declineLink() {
  if (!std::exchange(offered_link_, std::nullopt)) return;
  emit changed();
}

void RemoteAsker::askTarget(const QString& text) {
  const QString target = text.trimmed();
  if (busy_ || target.isEmpty()) return;
  if (typed_name_.isEmpty() && !identity_.fromAccount()) {
    waiting_target_ = target;
    emit changed();
    return;
  }
  askWith(target);
}

void RemoteAsker::giveName(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return;
  typed_name_ = trimmed;
  const auto target = std::exchange(waiting_target_, std::nullopt);
  emit changed();
  if (target && !busy_) askWith(*target);
}

void RemoteAsker::dismissName() {
  if (!std::exchange(waiting_target_, std::nullopt)) return;
  emit changed();
}

void RemoteAsker::askWith(const QString& target) {
  failure_.reset();
  broken_ = false;
  setBusy(true);
  starter_.startJoin(target, [self = QPointer(this), typed_name = typed_name_,
                              from_account = identity_.fromAccount()](auto outcome) {
    if (self) {
      self->started(std::move(outcome), typed_name, from_account);
    } else if (outcome) {
      (*outcome)->stop([](JoinOutcome<void>) {});  // the home went away meanwhile
    }
  });
}

void RemoteAsker::started(JoinOutcome<std::shared_ptr<JoiningHandle>> outcome, const QString& typed_name,
                          bool from_account) {
  if (!outcome) {
    if (const auto* failure = std::get_if<api::ShareFailure>(&outcome.error())) {
      failure_ = *failure;
    } else {
      qWarning().noquote() << "starting the join broke:" << std::get<BrokenCall>(outcome.error()).text;
      broken_ = true;
    }
    setBusy(false);
    return;
  }
  if (!from_account) starter_.rememberName(typed_name);
  std::shared_ptr<JoiningHandle> joining = *outcome;
  // This side's description, made when the request is sent: a staff account adds its badge for this join.
  auto me = [&identity = identity_, join_id = joining->joinId(), typed_name,
             from_account](std::move_only_function<void(api::PeerInfo)> done) {
    if (!from_account) {
      done(identity.details({}, typed_name));
      return;
    }
    identity.staffBadge(join_id, [&identity, typed_name, done = std::move(done)](auto badge) mutable {
      done(identity.details(badge.value_or(QString()), typed_name));
    });
  };
  request_.reset(new RemoteRequest(std::move(joining), std::move(me), std::nullopt, std::nullopt, enter_));
  connect(request_.get(), &RemoteRequest::changed, this, &RemoteAsker::requestChanged);
  emit changed();
}

void RemoteAsker::requestChanged() {
  const auto stage = request_->stage();
  // The request stays readable for its page until the next ask replaces it.
  if (busy_ && (stage == RemoteRequest::Stage::Entered || stage == RemoteRequest::Stage::Closed)) setBusy(false);
}

void RemoteAsker::setBusy(bool busy) {
  busy_ = busy;
  emit changed();
  if (!busy_) takeLink();
}

}  // namespace varno::app
