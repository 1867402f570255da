#pragma once
// The sign-in page's state: the ways in the account service offers, the channel a code goes to, and a busy flag
// while a code is asked for, while the code page is open over it and while a browser sign-in runs.
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include "account/account_session.h"
#include "account/sign_in_code_model.h"

namespace varno::app {

class SignInModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the account screens")
  Q_PROPERTY(bool waysKnown READ waysKnown NOTIFY changed)
  Q_PROPERTY(bool line READ line NOTIFY changed)
  Q_PROPERTY(bool google READ google NOTIFY changed)
  Q_PROPERTY(bool phone READ phone NOTIFY changed)
  Q_PROPERTY(bool email READ email NOTIFY changed)
  Q_PROPERTY(Channel channel READ channel NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // A browser sign-in waits for the browser to come back; the page offers to give it up.
  Q_PROPERTY(bool browserWaiting READ browserWaiting NOTIFY changed)
  // Why the user was signed out, as the user reads it; empty when nothing signed them out.
  Q_PROPERTY(QString signedOutText READ signedOutText NOTIFY changed)

 public:
  enum class Channel { Phone, Email };
  Q_ENUM(Channel)
  enum class Provider { Line, Google };
  Q_ENUM(Provider)

  // The session belongs to the caller and outlives the model. Asks for the ways in at once.
  explicit SignInModel(AccountSession& session, QObject* parent = nullptr);

  Q_INVOKABLE void chooseChannel(varno::app::SignInModel::Channel channel);
  // Asks for a code to the trimmed destination; an empty one does nothing.
  Q_INVOKABLE void sendCode(const QString& destination);
  Q_INVOKABLE void signInWithBrowser(varno::app::SignInModel::Provider provider);
  // Gives up the browser sign-in that waits for the browser.
  Q_INVOKABLE void cancelBrowser();

  [[nodiscard]] bool waysKnown() const { return ways_.has_value(); }
  [[nodiscard]] bool line() const { return offers(SignInWay::line); }
  [[nodiscard]] bool google() const { return offers(SignInWay::google); }
  [[nodiscard]] bool phone() const { return offers(SignInWay::phone); }
  [[nodiscard]] bool email() const { return offers(SignInWay::email); }
  [[nodiscard]] Channel channel() const { return channel_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] bool browserWaiting() const { return browser_waiting_; }
  [[nodiscard]] QString signedOutText() const;

 signals:
  void changed();
  // A code was sent: the page shows the code page over this model, which stays busy until that page leaves.
  void codeSent(varno::app::SignInCodeModel* code);
  // Signed in, by code or through the browser.
  void signedIn();
  void said(const QString& text);

 private:
  [[nodiscard]] bool offers(SignInWay way) const;
  void setBusy(bool busy);

  AccountSession& session_;
  std::optional<std::vector<SignInWay>> ways_;
  Channel channel_ = Channel::Phone;
  bool busy_ = false;
  bool browser_waiting_ = false;
};

}  // namespace varno::app
