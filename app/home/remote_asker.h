#pragma once
// The viewer's side before anything is on screen: the home page's join field, or a join link from outside, turned
// into a running join and its request. A link that arrives is never joined by itself: joining sends this side's
// name, device and photo to whoever made the link, so the home page shows where it leads and joins only after the
// user's yes. One ask runs at a time, and one link is offered at a time: another waits until the first is answered.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include "account/account_session.h"
#include "account/asker_identity.h"
#include "api_types.h"
#include "viewer/joining_handle.h"
#include "viewer/remote_request.h"

namespace varno::app {

class IncomingLinks;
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
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(bool namedByAccount READ namedByAccount NOTIFY changed)
  Q_PROPERTY(bool needsName READ needsName NOTIFY changed)
  // An ask waits for the user to sign in, or the session has ended and asks for a new sign-in.
  Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY changed)
  Q_PROPERTY(QString offeredLink READ offeredLink NOTIFY changed)
  // Why the last ask did not reach the sharer, for the notice bar; empty when it did.
  Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
  // The request of the last ask that started a join; its page shows while it is Ready or Waiting.
  Q_PROPERTY(varno::app::RemoteRequest* request READ request NOTIFY changed)
  // The own device whose password and authenticator code the entry dialog asks for now; empty while none is.
  Q_PROPERTY(QString secretFor READ secretFor NOTIFY changed)
  Q_PROPERTY(QString secretError READ secretError NOTIFY changed)
  // The password typed last, filled in again after a wrong code.
  Q_PROPERTY(QString secretPassword READ secretPassword NOTIFY changed)

 public:
  // What the request hands on when it is let in; the starter, the identity and the links outlive the asker.
  RemoteAsker(JoinStarter& starter, AskerIdentity& identity, IncomingLinks* links,
              std::function<void(RemoteRequest::Entry)> enter, QObject* parent = nullptr);

  // Asks to join the code or link as typed. Nothing happens while an ask runs or for a blank text. With an
  // account session that is signed out, the ask waits for `signInDone`; without a name it waits for `giveName`.
  Q_INVOKABLE void askTarget(const QString& text);
  // The sign-in page has closed: a waiting ask goes on once signed in and is dropped otherwise.
  Q_INVOKABLE void signInDone();
  // The name the sharer will see, typed by the user: a waiting ask goes on with it, else it is the new name.
  Q_INVOKABLE void giveName(const QString& name);
  // The name dialog closed without a name: a waiting ask is dropped.
  Q_INVOKABLE void dismissName();
  // The user's answer to a link that arrived from outside.
  Q_INVOKABLE void acceptLink();
  Q_INVOKABLE void declineLink();

  // Asks to remote one of the account's own devices, with the password and a ticket when the device lets devices
  // in without approval and `askApproval` is false. Needs the account (`setAccount`) and a signed-in session.
  // Asking for approval goes by the device as the list shows it; only a password entry reads the account's
  // current list, so that it follows the device's current setting.
  Q_INVOKABLE void askOwn(const QString& deviceId, bool askApproval);
  // The entry dialog's answers.
  Q_INVOKABLE void giveSecret(const QString& password, const QString& code);
  Q_INVOKABLE void askApprovalInstead();
  Q_INVOKABLE void dismissSecret();
  // The session that asks go through; it outlives the asker. Without one, joins by code go without a token.
  void setAccount(AccountSession* account);
  // The account's devices as the pages show them, which an ask for approval goes by.
  void setShownDevices(std::function<QList<MyDevice>()> shown) { shown_devices_ = std::move(shown); }
  // The open remotes, whose kept snapshot of an own device its request shows; they outlive the asker.
  void setRemotes(const Remotes* remotes) { remotes_ = remotes; }

  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] QString name() const;
  [[nodiscard]] bool namedByAccount() const { return identity_.fromAccount(); }
  [[nodiscard]] bool needsName() const { return waiting_target_.has_value(); }
  [[nodiscard]] bool needsSignIn() const { return signing_in_; }
  [[nodiscard]] QString offeredLink() const { return offered_link_.value_or(QString()); }
  [[nodiscard]] RemoteRequest* request() const { return request_.get(); }
  [[nodiscard]] QString secretFor() const { return secret_shown_ && own_ ? own_->name : QString(); }
  [[nodiscard]] QString secretError() const { return secret_error_; }
  [[nodiscard]] QString secretPassword() const { return secret_password_; }
  // Why the last ask did not reach the sharer: its refusal, or none after a broken call (see `brokenAsk`).
  [[nodiscard]] std::optional<api::ShareFailure> failure() const { return failure_; }
  [[nodiscard]] bool brokenAsk() const { return broken_; }
  [[nodiscard]] QString failureText() const;

 signals:
  void changed();
  // A text for the notice bar.
  void said(const QString& text);

 private:
  void takeLink();
  void askSignedIn(const QString& target);
  void askNamed(const QString& target);
  void askWith(const QString& target);
  void startWith(const QString& target, const QString& token);
  void wantSignIn(std::optional<QString> target);
  void tokenRefused(const AccountFailure& failure);
  void started(JoinOutcome<std::shared_ptr<JoiningHandle>> outcome, const QString& typed_name, bool from_account,
               std::optional<RemoteRequest::Unlock> unlock = std::nullopt,
               std::optional<QString> own_device_id = std::nullopt);
  void askOwnWith(MyDevice device, std::optional<RemoteRequest::Unlock> unlock);
  void showSecret(bool shown);
  void requestChanged();
  void setBusy(bool busy);

  JoinStarter& starter_;
  AskerIdentity& identity_;
  QPointer<IncomingLinks> links_;
  std::function<void(RemoteRequest::Entry)> enter_;
  QString typed_name_;
  bool busy_ = false;
  std::optional<QString> waiting_target_;
  bool signing_in_ = false;
  std::optional<QString> signing_in_target_;
  std::optional<QString> offered_link_;
  std::unique_ptr<RemoteRequest> request_;
  std::optional<api::ShareFailure> failure_;
  bool broken_ = false;
  QPointer<AccountSession> account_;
  std::function<QList<MyDevice>()> shown_devices_;
  const Remotes* remotes_ = nullptr;
  // The own device whose password is being asked for.
  std::optional<MyDevice> own_;
  bool secret_shown_ = false;
  QString secret_error_;
  QString secret_password_;
};

}  // namespace varno::app
