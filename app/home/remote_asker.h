#pragma once
// The viewer's side before anything is on screen: the home page's join field, an accepted join link, or one of
// the account's own devices, turned into a running join and its request. On the way it makes sure the user is
// signed in and named, and for an own device that lets devices in without approval, it asks for the password and
// the authenticator's code and trades the code for a ticket. One ask runs at a time.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "account/account_session.h"
#include "account/asker_identity.h"
#include "api_types.h"
#include "sharing/share_clock.h"
#include "unattended/unattended_secret_ask.h"
#include "viewer/joining_handle.h"
#include "viewer/remote_request.h"

namespace varno::app {

class Remotes;

// What the asker needs of the core: starting a join and the name remembered for asking to join.
class JoinStarter {
 public:
  virtual ~JoinStarter() = default;
  // Starts a join of a code or a link, which the core tells apart, with the account's access token (empty for
  // none).
  virtual void startJoin(const QString& code_or_link, const QString& access_token,
                         JoinDone<std::shared_ptr<JoiningHandle>> done) = 0;
  // Starts a join of one of the account's own devices, which the two devices' keys prove to each other.
  virtual void startJoinOwnDevice(const QString& device_id, const QString& access_token, const QByteArray& private_key,
                                  const QByteArray& peer_public_key, JoinDone<std::shared_ptr<JoiningHandle>> done) = 0;
  // The name last used to ask to join, else the computer's name.
  [[nodiscard]] virtual QString suggestedName() const = 0;
  virtual void rememberName(const QString& name) = 0;
};

class RemoteAsker : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the home page")
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // An ask is reaching the other side and has no request yet: its page waits, and Cancel gives it up.
  Q_PROPERTY(bool starting READ starting NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(bool namedByAccount READ namedByAccount NOTIFY changed)
  Q_PROPERTY(bool needsName READ needsName NOTIFY changed)
  // An ask waits for the user to sign in, or the session has ended and asks for a new sign-in.
  Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY changed)
  // Why the last ask did not reach the sharer, for the notice bar; empty when it did.
  Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
  // The request of the last ask that started a join; its page shows while it is Ready or Waiting.
  Q_PROPERTY(varno::app::RemoteRequest* request READ request NOTIFY changed)

 public:
  // How long an ask waits for the other side to be reached before it ends by itself: the server may never answer,
  // and a device that stopped answering still counts as online until its connection ends.
  static constexpr std::chrono::seconds reachingLimit{30};

  // What the request hands on when it is let in; the starter, the identity and the clock outlive the asker.
  // `join_prefix` tells how long a join link can be.
  RemoteAsker(JoinStarter& starter, AskerIdentity& identity, ShareClock& clock, QString join_prefix,
              std::function<void(RemoteRequest::Entry)> enter, QObject* parent = nullptr);

  // Asks to join the code or link as typed. Nothing happens while an ask runs or for a blank text. With an
  // account session that is signed out, the ask waits for `signInDone`; without a name it waits for `giveName`.
  // An ask of an own device waits for both in the same way.
  Q_INVOKABLE void askTarget(const QString& text);
  // The sign-in page has closed: a waiting ask goes on once signed in and is dropped otherwise.
  Q_INVOKABLE void signInDone();
  // The name the sharer will see, typed by the user: a waiting ask goes on with it, else it is the new name.
  Q_INVOKABLE void giveName(const QString& name);
  // The name dialog closed without a name: a waiting ask is dropped.
  Q_INVOKABLE void dismissName();

  // Asks to remote one of the account's own devices, with the password and a ticket when the device lets devices
  // in without approval and `askApproval` is false. Needs the account (`setAccount`); signed out, it waits for the
  // sign-in as an ask by code does. Asking for approval goes by the device as the list shows it; otherwise the
  // account's current list is read, so that password or approval follows the device's current setting, and the
  // device as shown is used when that list cannot be read or no longer has it.
  Q_INVOKABLE void askOwn(const QString& deviceId, bool askApproval);
  // Gives up an ask that is still reaching the other side, without a word; a join it brings later is ended.
  Q_INVOKABLE void cancel();
  // The session that asks go through; it outlives the asker. Without one, joins by code go without a token.
  void setAccount(AccountSession* account);
  // The account's devices as the pages show them, which an ask for approval goes by.
  void setShownDevices(std::function<QList<MyDevice>()> shown) { shown_devices_ = std::move(shown); }
  // The open remotes, whose kept snapshot of an own device its request shows; they outlive the asker.
  void setRemotes(const Remotes* remotes) { remotes_ = remotes; }
  // The entry dialog's side, which asks for an own device's password and code; it outlives the asker. Without one
  // such a device is asked for approval.
  void setSecretAsk(UnattendedSecretAsk* secrets) { secrets_ = secrets; }

  // Busy from the press to the end of the ask: the reading of the account's details and of its current device
  // list, the entry dialog and the trade of its code for a ticket included, so that the pages hold their Remote
  // buttons rather than let a press go unheard.
  [[nodiscard]] bool busy() const { return busy_ || reading_ || own_.has_value(); }
  [[nodiscard]] bool starting() const { return starting_; }
  [[nodiscard]] QString name() const;
  [[nodiscard]] bool namedByAccount() const { return identity_.fromAccount(); }
  [[nodiscard]] bool needsName() const { return waiting_for_name_.has_value(); }
  [[nodiscard]] bool needsSignIn() const { return signing_in_; }
  // No ask runs or waits for a sign-in, a name or a password: a new one can begin.
  [[nodiscard]] bool idle() const { return !busy() && !signing_in_ && !waiting_for_name_; }
  [[nodiscard]] RemoteRequest* request() const { return request_.get(); }
  // Why the last ask did not reach the sharer: its refusal, or none after a broken call (see `brokenAsk`). An own
  // device's refusal never speaks of a code or a link.
  [[nodiscard]] std::optional<api::ShareFailure> failure() const { return failure_; }
  [[nodiscard]] bool brokenAsk() const { return broken_; }
  [[nodiscard]] QString failureText() const;

 signals:
  void changed();
  // A text for the notice bar.
  void said(const QString& text);
  // The join of this code or link, as asked, started and its request took it: the field that held it is free
  // for the next one.
  void targetTaken(const QString& target);

 private:
  // An ask of an own device, by its id, as the user chose it.
  struct OwnAsk {
    QString deviceId;
    bool askApproval;
  };
  // An ask on its way to starting: a code or link, or an own device.
  using Ask = std::variant<QString, OwnAsk>;

  void askSignedIn(const Ask& ask);
  void askNamed(const Ask& ask);
  void askReady(const Ask& ask);
  void askWith(const QString& target);
  void startWith(const QString& target, const QString& token, std::uint64_t start);
  void wantSignIn(std::optional<Ask> ask);
  void askOwnReady(const OwnAsk& ask);
  void askOwnLatest(const MyDevice& device);
  void unlock(const MyDevice& device, const QString& error, const QString& password);
  void tradeCode(const MyDevice& device, const QString& password, const QString& code);
  void ownAskEnded();
  [[nodiscard]] std::optional<MyDevice> shownDevice(const QString& deviceId) const;
  void tokenRefused(const AccountFailure& failure);
  void started(JoinOutcome<std::shared_ptr<JoiningHandle>> outcome, const QString& typed_name, bool from_account,
               std::optional<RemoteRequest::Unlock> unlock = std::nullopt,
               std::optional<QString> own_device_id = std::nullopt);
  void askOwnWith(MyDevice device, std::optional<RemoteRequest::Unlock> unlock);
  void requestChanged();
  // The join of the ask is being started, from its token on; the start's number tells its answers from those of a
  // start given up before.
  std::uint64_t beginStart(bool own);
  [[nodiscard]] bool startRuns(std::uint64_t start) const { return starting_ && start == starts_; }
  // The start ends without a join, and the ask with it.
  void endStart();
  void reachingTimedOut();
  void setBusy(bool busy);
  void setReading(bool reading);

  JoinStarter& starter_;
  AskerIdentity& identity_;
  QString join_prefix_;
  std::function<void(RemoteRequest::Entry)> enter_;
  QString typed_name_;
  bool busy_ = false;
  bool starting_ = false;
  // The ask being started is an own device's, whose texts never speak of a code or a link.
  bool starting_own_ = false;
  std::uint64_t starts_ = 0;
  std::unique_ptr<ShareAlarm> reaching_limit_;
  // The ask reads the account's details, or an own device's ask the account's current list, before it starts.
  bool reading_ = false;
  std::optional<Ask> waiting_for_name_;
  bool signing_in_ = false;
  std::optional<Ask> waiting_for_sign_in_;
  std::unique_ptr<RemoteRequest> request_;
  std::optional<api::ShareFailure> failure_;
  // The last failure was an own device's, whose texts never speak of a code or a link.
  bool failed_own_ = false;
  bool broken_ = false;
  QPointer<AccountSession> account_;
  std::function<QList<MyDevice>()> shown_devices_;
  const Remotes* remotes_ = nullptr;
  QPointer<UnattendedSecretAsk> secrets_;
  // The own device whose password is being asked for, or traded for a ticket.
  std::optional<MyDevice> own_;
};

}  // namespace varno::app
