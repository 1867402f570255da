#include "home/remote_asker.h"

#include <QDebug>

#include <utility>

#include "account/account_error_text.h"
#include "common/services/core_services.h"
#include "home/incoming_links.h"
#include "sharing/share_failure_text.h"
#include "viewer/remotes.h"

namespace varno::app {

RemoteAsker::RemoteAsker(JoinStarter& starter, AskerIdentity& identity, IncomingLinks* links,
                         std::function<void(RemoteRequest::Entry)> enter, QObject* parent)
    : QObject(parent),
      starter_(starter),
      identity_(identity),
      links_(links),
      enter_(std::move(enter)),
      typed_name_(starter.suggestedName().trimmed()) {
  if (links_) {
    connect(links_, &IncomingLinks::arrivedLink, this, &RemoteAsker::takeLink);
    connect(links_, &IncomingLinks::refusedLong, this, [this] { emit said(qtTrId("joinTooLong")); });
  }
  takeLink();
}

// The name the card shows follows the account: signing in or out, or a new display name, changes it.
void RemoteAsker::setAccount(AccountSession* account) {
  account_ = account;
  if (account_) connect(account_, &AccountSession::changed, this, &RemoteAsker::changed);
}

QString RemoteAsker::name() const { return identity_.fromAccount() ? identity_.seenAs() : typed_name_; }

QString RemoteAsker::failureText() const {
  if (failure_) return varno::app::failureText(*failure_);
  return broken_ ? qtTrId("requestBroken") : QString();
}

void RemoteAsker::takeLink() {
  if (busy_ || signing_in_ || offered_link_ || waiting_target_ || !links_ || !links_->pending()) return;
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
  takeLink();
}

void RemoteAsker::askTarget(const QString& text) {
  const QString target = text.trimmed();
  if (busy_ || signing_in_ || target.isEmpty()) return;
  if (links_ && longerThanAnyJoin(target, links_->joinPrefix())) return emit said(qtTrId("joinTooLong"));
  if (account_ && !account_->signedIn()) return wantSignIn(target);
  askSignedIn(target);
}

void RemoteAsker::wantSignIn(std::optional<QString> target) {
  signing_in_ = true;
  signing_in_target_ = std::move(target);
  emit changed();
}

void RemoteAsker::signInDone() {
  if (!signing_in_) return;
  signing_in_ = false;
  const auto target = std::exchange(signing_in_target_, std::nullopt);
  emit changed();
  if (target && account_ && account_->signedIn() && !busy_) return askSignedIn(*target);
  takeLink();
}

// The account's details tell whether the account names this side; a failure to read them leaves the typed name.
void RemoteAsker::askSignedIn(const QString& target) {
  if (!account_ || account_->infoLoaded()) return askNamed(target);
  account_->loadInfo([self = QPointer(this), target](AccountResult<AccountInfo>) {
    if (self && !self->busy_) self->askNamed(target);
  });
}

void RemoteAsker::askNamed(const QString& target) {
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
  takeLink();
}

void RemoteAsker::askWith(const QString& target) {
  failure_.reset();
  broken_ = false;
  setBusy(true);
  if (!account_ || !account_->signedIn()) return startWith(target, QString());
  account_->accessToken([self = QPointer(this), target](AccountResult<QString> token) {
    if (!self) return;
    if (!token) return self->tokenRefused(token.error());
    ask_note(QStringLiteral("token got, starting"));
    self->startWith(target, *token);
  });
}

// A token refused because the session ended leads to the sign-in (the session has forgotten itself already).
void RemoteAsker::tokenRefused(const AccountFailure& failure) {
  const QString code = accountErrorCode(failure).value_or(QString());
  ask_note(QStringLiteral("account error ") + code);
  setBusy(false);
  if (std::holds_alternative<AccountError>(failure) && std::get<AccountError>(failure).signedOut())
    return wantSignIn(std::nullopt);
  emit said(accountErrorText(failure));
}

void RemoteAsker::startWith(const QString& target, const QString& token) {
  starter_.startJoin(target, token, [self = QPointer(this), typed_name = typed_name_,
                                     from_account = identity_.fromAccount()](auto outcome) {
    if (self) {
      self->started(std::move(outcome), typed_name, from_account);
    } else if (outcome) {
      (*outcome)->stop([](JoinOutcome<void>) {});  // the home went away meanwhile
    }
  });
}

void RemoteAsker::askOwn(const QString& deviceId, bool askApproval) {
  ask_note(QStringLiteral("askOwn ") + deviceId + QStringLiteral(" busy ") +
           (busy_ ? QStringLiteral("true") : QStringLiteral("false")));
  if (busy_ || own_ || !account_ || !account_->signedIn() || !account_->deviceKey()) return;
  if (askApproval) {
    const QList<MyDevice> shown = shown_devices_ ? shown_devices_() : QList<MyDevice>();
    const auto found = std::ranges::find(shown, deviceId, &MyDevice::deviceId);
    if (found != shown.end() && found->deviceKey) askOwnWith(*found, std::nullopt);
    return;
  }
  // The device as the account lists it now, so that password or approval follows the device's current setting.
  account_->listDevices([self = QPointer(this), deviceId](AccountResult<QList<MyDevice>> listed) {
    if (!self) return;
    if (!listed) {
      ask_note(QStringLiteral("latest failed ") + accountErrorCode(listed.error()).value_or(QString()));
      return emit self->said(accountErrorText(listed.error()));
    }
    const auto found = std::ranges::find(*listed, deviceId, &MyDevice::deviceId);
    if (found == listed->end() || !found->deviceKey || self->busy_ || self->own_) return;
    ask_note(QStringLiteral("latest unattended ") + found->unattended.value_or(QStringLiteral("null")));
    if (!found->unattended) return self->askOwnWith(*found, std::nullopt);
    self->own_ = *found;
    self->secret_error_.clear();
    self->secret_password_.clear();
    self->showSecret(true);
  });
}

void RemoteAsker::showSecret(bool shown) {
  secret_shown_ = shown;
  emit changed();
}

void RemoteAsker::giveSecret(const QString& password, const QString& code) {
  if (!own_ || !secret_shown_ || !account_) return;
  secret_password_ = password;
  showSecret(false);
  ask_note(QStringLiteral("ticket asking"));
  account_->unattendedTicket(own_->deviceId, code.trimmed(), [self = QPointer(this), password](AccountResult<QString> ticket) {
    if (!self || !self->own_) return;
    if (ticket) {
      ask_note(QStringLiteral("ticket got"));
      self->secret_password_.clear();
      MyDevice device = *std::exchange(self->own_, std::nullopt);
      return self->askOwnWith(std::move(device), RemoteRequest::Unlock{.secret = password, .ticket = *ticket});
    }
    const QString code = accountErrorCode(ticket.error()).value_or(QString());
    ask_note(QStringLiteral("ticket refused ") + code);
    if (code == QLatin1String("totp_wrong")) {
      // The dialog opens again with the password kept and the reason.
      self->secret_error_ = qtTrId("accountErrorTotpWrong");
      return self->showSecret(true);
    }
    self->own_.reset();
    self->secret_password_.clear();
    emit self->changed();
    emit self->said(accountErrorText(ticket.error()));
  });
}

void RemoteAsker::askApprovalInstead() {
  if (!own_ || !secret_shown_) return;
  MyDevice device = *std::exchange(own_, std::nullopt);
  secret_shown_ = false;
  secret_password_.clear();
  askOwnWith(std::move(device), std::nullopt);
}

void RemoteAsker::dismissSecret() {
  if (!own_) return;
  own_.reset();
  secret_shown_ = false;
  secret_password_.clear();
  emit changed();
}

void RemoteAsker::askOwnWith(MyDevice device, std::optional<RemoteRequest::Unlock> unlock) {
  failure_.reset();
  broken_ = false;
  setBusy(true);
  account_->accessToken([self = QPointer(this), device = std::move(device), unlock = std::move(unlock)](
                            AccountResult<QString> token) mutable {
    if (!self) return;
    if (!token) return self->tokenRefused(token.error());
    const auto& key = self->account_ ? self->account_->deviceKey() : std::nullopt;
    if (!key) return self->setBusy(false);
    const QString id = device.deviceId;
    self->starter_.startJoinOwnDevice(
        id, *token, key->privateKey, *device.deviceKey,
        [self, typed_name = self->typed_name_, from_account = self->identity_.fromAccount(), unlock = std::move(unlock),
         id](auto outcome) mutable {
          if (self) {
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
  if (!busy_) takeLink();
}

}  // namespace varno::app
