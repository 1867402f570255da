#include "home/remote_asker.h"

#include <QDebug>

#include <utility>

#include "account/account_error_text.h"
#include "common/services/core_services.h"
#include "home/join_text.h"
#include "sharing/share_failure_text.h"
#include "viewer/remotes.h"

namespace varno::app {

RemoteAsker::RemoteAsker(JoinStarter& starter, AskerIdentity& identity, ShareClock& clock, QString join_prefix,
                         std::function<void(RemoteRequest::Entry)> enter, QObject* parent)
    : QObject(parent),
      starter_(starter),
      identity_(identity),
      join_prefix_(std::move(join_prefix)),
      enter_(std::move(enter)),
      typed_name_(starter.suggestedName().trimmed()),
      reaching_limit_(clock.alarm([this] { reachingTimedOut(); })) {}

// The name the card shows follows the account: signing in or out, or a new display name, changes it.
void RemoteAsker::setAccount(AccountSession* account) {
  account_ = account;
  if (account_) connect(account_, &AccountSession::changed, this, &RemoteAsker::changed);
}

QString RemoteAsker::name() const { return identity_.fromAccount() ? identity_.seenAs() : typed_name_; }

QString RemoteAsker::failureText() const {
  if (failure_) return failed_own_ ? ownDeviceFailureText(*failure_) : varno::app::failureText(*failure_);
  return broken_ ? qtTrId("requestBroken") : QString();
}

void RemoteAsker::askTarget(const QString& text) {
  const QString target = text.trimmed();
  if (busy() || signing_in_ || target.isEmpty()) return;
  if (longerThanAnyJoin(target, join_prefix_)) return emit said(qtTrId("joinTooLong"));
  if (account_ && !account_->signedIn()) return wantSignIn(target);
  askSignedIn(target);
}

void RemoteAsker::wantSignIn(std::optional<Ask> ask) {
  signing_in_ = true;
  waiting_for_sign_in_ = std::move(ask);
  emit changed();
}

void RemoteAsker::signInDone() {
  if (!signing_in_) return;
  signing_in_ = false;
  const auto ask = std::exchange(waiting_for_sign_in_, std::nullopt);
  emit changed();
  if (ask && account_ && account_->signedIn() && !busy()) askSignedIn(*ask);
}

// The account's details tell whether the account names this side; a failure to read them leaves the typed name.
void RemoteAsker::askSignedIn(const Ask& ask) {
  if (!account_ || account_->infoLoaded()) return askNamed(ask);
  setReading(true);
  account_->loadInfo([self = QPointer(this), ask](AccountResult<AccountInfo>) {
    if (!self) return;
    self->setReading(false);
    self->askNamed(ask);
  });
}

void RemoteAsker::askNamed(const Ask& ask) {
  if (typed_name_.isEmpty() && !identity_.fromAccount()) {
    waiting_for_name_ = ask;
    emit changed();
    return;
  }
  askReady(ask);
}

void RemoteAsker::askReady(const Ask& ask) {
  if (const auto* target = std::get_if<QString>(&ask)) return askWith(*target);
  askOwnReady(std::get<OwnAsk>(ask));
}

void RemoteAsker::giveName(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return;
  typed_name_ = trimmed;
  const auto ask = std::exchange(waiting_for_name_, std::nullopt);
  emit changed();
  if (ask && !busy()) askReady(*ask);
}

void RemoteAsker::dismissName() {
  if (!std::exchange(waiting_for_name_, std::nullopt)) return;
  emit changed();
}

void RemoteAsker::askWith(const QString& target) {
  const std::uint64_t start = beginStart(false);
  if (!account_ || !account_->signedIn()) return startWith(target, QString(), start);
  account_->accessToken([self = QPointer(this), target, start](AccountResult<QString> token) {
    if (!self || !self->startRuns(start)) return;
    if (!token) return self->tokenRefused(token.error());
    ask_note(QStringLiteral("token got, starting"));
    self->startWith(target, *token, start);
  });
}

std::uint64_t RemoteAsker::beginStart(bool own) {
  failure_.reset();
  broken_ = false;
  busy_ = true;
  starting_ = true;
  starting_own_ = own;
  reaching_limit_->start(reachingLimit, false);
  const std::uint64_t start = ++starts_;
  emit changed();
  return start;
}

void RemoteAsker::endStart() {
  starting_ = false;
  reaching_limit_->stop();
  setBusy(false);
}

void RemoteAsker::cancel() {
  if (!starting_) return;
  ask_note(QStringLiteral("cancelled before the other side was reached"));
  endStart();
}

// Nothing came back in the time a person waits: the other side is taken as out of reach, as when the server says
// so.
void RemoteAsker::reachingTimedOut() {
  if (!starting_) return;
  ask_note(QStringLiteral("no answer in ") + QString::number(reachingLimit.count()) + QStringLiteral(" s"));
  failure_ = api::ShareFailure::notAvailable;
  failed_own_ = starting_own_;
  endStart();
}

// A token refused because the session ended leads to the sign-in (the session has forgotten itself already).
void RemoteAsker::tokenRefused(const AccountFailure& failure) {
  const QString code = accountErrorCode(failure).value_or(QString());
  ask_note(QStringLiteral("account error ") + code);
  endStart();
  if (std::holds_alternative<AccountError>(failure) && std::get<AccountError>(failure).signedOut())
    return wantSignIn(std::nullopt);
  emit said(accountErrorText(failure));
}

void RemoteAsker::startWith(const QString& target, const QString& token, std::uint64_t start) {
  starter_.startJoin(target, token, [self = QPointer(this), target, typed_name = typed_name_,
                                     from_account = identity_.fromAccount(), start](auto outcome) {
    if (self && self->startRuns(start)) {
      const bool joined = outcome.has_value();
      self->started(std::move(outcome), typed_name, from_account);
      if (joined && self) emit self->targetTaken(target);
    } else if (outcome) {
      (*outcome)->stop([](JoinOutcome<void>) {});  // the home went away, or the ask was given up, meanwhile
    }
  });
}

void RemoteAsker::askOwn(const QString& deviceId, bool askApproval) {
  ask_note(QStringLiteral("askOwn ") + deviceId + QStringLiteral(" busy ") +
           (busy() ? QStringLiteral("true") : QStringLiteral("false")));
  if (busy() || signing_in_ || !account_) return;
  const OwnAsk ask{.deviceId = deviceId, .askApproval = askApproval};
  if (!account_->signedIn()) return wantSignIn(ask);
  askSignedIn(ask);
}

std::optional<MyDevice> RemoteAsker::shownDevice(const QString& deviceId) const {
  const QList<MyDevice> shown = shown_devices_ ? shown_devices_() : QList<MyDevice>();
  const auto found = std::ranges::find(shown, deviceId, &MyDevice::deviceId);
  if (found == shown.end()) return std::nullopt;
  return *found;
}

void RemoteAsker::askOwnReady(const OwnAsk& ask) {
  ask_note(QStringLiteral("ready"));
  // Both keys prove the two devices to each other; without either there is nothing to ask with.
  if (!account_ || !account_->signedIn() || !account_->deviceKey()) return;
  const std::optional<MyDevice> shown = shownDevice(ask.deviceId);
  if (ask.askApproval) {
    if (shown && shown->deviceKey) askOwnWith(*shown, std::nullopt);
    return;
  }
  // The device as the account lists it now, so that password or approval follows the device's current setting;
  // when that list cannot be read or no longer has the device, the device as shown.
  setReading(true);
  account_->listDevices([self = QPointer(this), id = ask.deviceId, shown](AccountResult<QList<MyDevice>> listed) {
    if (!self) return;
    self->setReading(false);
    std::optional<MyDevice> latest = shown;
    if (!listed) {
      ask_note(QStringLiteral("latest failed ") + accountErrorCode(listed.error()).value_or(QString()));
    } else if (const auto found = std::ranges::find(*listed, id, &MyDevice::deviceId); found != listed->end()) {
      latest = *found;
    }
    if (latest) self->askOwnLatest(*latest);
  });
}

void RemoteAsker::askOwnLatest(const MyDevice& device) {
  if (!device.deviceKey) return;
  ask_note(QStringLiteral("latest unattended ") + device.unattended.value_or(QStringLiteral("null")));
  if (!device.unattended || !secrets_) return askOwnWith(device, std::nullopt);
  unlock(device, QString(), QString());
}

// The entry dialog asks for the password and the code, again after a wrong code with the password kept.
void RemoteAsker::unlock(const MyDevice& device, const QString& error, const QString& password) {
  own_ = device;
  emit changed();
  secrets_->ask(device.name, error, password, [self = QPointer(this), device](UnattendedSecretAsk::Answer answer) {
    if (!self) return;
    if (const auto* secret = std::get_if<UnattendedSecretAsk::EnterWithSecret>(&answer)) {
      ask_note(QStringLiteral("secret dialog EnterWithSecret"));
      return self->tradeCode(device, secret->password, secret->code);
    }
    if (std::holds_alternative<UnattendedSecretAsk::AskForApproval>(answer)) {
      ask_note(QStringLiteral("secret dialog AskForApproval"));
      self->own_.reset();
      return self->askOwnWith(device, std::nullopt);
    }
    ask_note(QStringLiteral("secret dialog Null"));
    self->ownAskEnded();
  });
}

void RemoteAsker::tradeCode(const MyDevice& device, const QString& password, const QString& code) {
  if (!account_) return ownAskEnded();
  ask_note(QStringLiteral("ticket asking"));
  account_->unattendedTicket(device.deviceId, code, [self = QPointer(this), device, password](AccountResult<QString> ticket) {
    if (!self) return;
    if (ticket) {
      ask_note(QStringLiteral("ticket got"));
      self->own_.reset();
      return self->askOwnWith(device, RemoteRequest::Unlock{.secret = password, .ticket = *ticket});
    }
    const QString code = accountErrorCode(ticket.error()).value_or(QString());
    ask_note(QStringLiteral("ticket refused ") + code);
    // The dialog opens again with the password kept and the reason.
    if (code == QLatin1String("totp_wrong")) return self->unlock(device, qtTrId("accountErrorTotpWrong"), password);
    self->ownAskEnded();
    // The session has ended: the answer is the sign-in, which has forgotten the session already.
    if (std::holds_alternative<AccountError>(ticket.error()) && std::get<AccountError>(ticket.error()).signedOut())
      return self->wantSignIn(std::nullopt);
    emit self->said(accountErrorText(ticket.error()));
  });
}

void RemoteAsker::ownAskEnded() {
  own_.reset();
  emit changed();
}

void RemoteAsker::askOwnWith(MyDevice device, std::optional<RemoteRequest::Unlock> unlock) {
  const std::uint64_t start = beginStart(true);
  account_->accessToken([self = QPointer(this), device = std::move(device), unlock = std::move(unlock),
                         start](AccountResult<QString> token) mutable {
    if (!self || !self->startRuns(start)) return;
    if (!token) return self->tokenRefused(token.error());
    const auto& key = self->account_ ? self->account_->deviceKey() : std::nullopt;
    if (!key) return self->endStart();
    const QString id = device.deviceId;
    self->starter_.startJoinOwnDevice(
        id, *token, key->privateKey, *device.deviceKey,
        [self, typed_name = self->typed_name_, from_account = self->identity_.fromAccount(), unlock = std::move(unlock),
         id, start](auto outcome) mutable {
          if (self && self->startRuns(start)) {
            self->started(std::move(outcome), typed_name, from_account, std::move(unlock), id);
          } else if (outcome) {
            (*outcome)->stop([](JoinOutcome<void>) {});
          }
        });
  });
}

void RemoteAsker::started(JoinOutcome<std::shared_ptr<JoiningHandle>> outcome, const QString& typed_name,
                          bool from_account, std::optional<RemoteRequest::Unlock> unlock,
                          std::optional<QString> own_device_id) {
  starting_ = false;
  reaching_limit_->stop();
  if (!outcome) {
    if (const auto* failure = std::get_if<api::ShareFailure>(&outcome.error())) {
      ask_note(QStringLiteral("share failure ShareFailure.") +
               QString::fromStdString(std::string(api::to_string(*failure))));
      // The signalling server no longer takes the session: it is forgotten and the user signs in again.
      if (*failure == api::ShareFailure::signInRequired && account_) {
        account_->forget(QStringLiteral("signed_out"));
        setBusy(false);
        return wantSignIn(std::nullopt);
      }
      failure_ = own_device_id ? ownDeviceFailure(*failure) : *failure;
      failed_own_ = own_device_id.has_value();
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
  const auto snapshot = own_device_id && remotes_ ? remotes_->snapshotOf(*own_device_id) : std::nullopt;
  request_.reset(
      new RemoteRequest(std::move(joining), std::move(me), std::move(unlock), std::move(own_device_id), enter_));
  if (snapshot) request_->setSnapshot(*snapshot);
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
}

void RemoteAsker::setReading(bool reading) {
  reading_ = reading;
  emit changed();
}

}  // namespace varno::app
