#include "account/sign_in_model.h"

#include <QtDebug>

#include "account/account_error_text.h"

namespace varno::app {

SignInModel::SignInModel(AccountSession& session, QObject* parent) : QObject(parent), session_(session) {
  connect(&session_, &AccountSession::changed, this, &SignInModel::changed);
  session_.signInMethods([self = QPointer(this)](AccountResult<std::vector<SignInWay>> ways) {
    if (!self) return;
    // Without the service's list every way is offered, and the service refuses the ones it does not serve.
    if (ways) {
      self->ways_ = std::move(*ways);
    } else {
      qInfo().noquote() << "sign-in ways not known: " + failureText(ways.error());
      self->ways_ = {SignInWay::phone, SignInWay::email, SignInWay::line, SignInWay::google, SignInWay::apple};
    }
    if (!self->phone() && self->email()) self->channel_ = Channel::Email;
    emit self->changed();
  });
}

bool SignInModel::offers(SignInWay way) const {
  return ways_ && std::ranges::find(*ways_, way) != ways_->end();
}

QString SignInModel::signedOutText() const {
  const auto& reason = session_.signedOutReason();
  return reason ? accountErrorText(AccountError{*reason}) : QString();
}

void SignInModel::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit changed();
}

void SignInModel::chooseChannel(Channel channel) {
  if (busy_ || channel_ == channel) return;
  channel_ = channel;
  emit changed();
}

void SignInModel::sendCode(const QString& typed) {
  const QString destination = typed.trimmed();
  if (destination.isEmpty() || busy_) return;
  setBusy(true);
  const OtpChannel channel = channel_ == Channel::Phone ? OtpChannel::phone : OtpChannel::email;
  session_.requestOtp(channel, destination, [self = QPointer(this), channel, destination](AccountResult<OtpChallenge> challenge) {
    if (!self) return;
    if (!challenge) {
      self->setBusy(false);
      const auto code = accountErrorCode(challenge.error());
      if (code == QLatin1String("bad_destination"))
        return emit self->said(qtTrId(channel == OtpChannel::phone ? "signInBadPhone" : "signInBadEmail"));
      return emit self->said(accountErrorText(challenge.error()));
    }
    auto* page = new SignInCodeModel(self->session_, channel, destination, std::move(*challenge), self);
    connect(page, &SignInCodeModel::verified, self, &SignInModel::signedIn);
    // The code page may still show the model while it moves out, so the model stays until the sign-in page goes.
    connect(page, &SignInCodeModel::left, self, [self] { self->setBusy(false); });
    emit self->codeSent(page);
  });
}

void SignInModel::signInWithBrowser(Provider provider) {
  if (busy_) return;
  browser_waiting_ = true;
  setBusy(true);
  session_.signInWithBrowser(provider == Provider::Line ? BrowserProvider::line : BrowserProvider::google,
                             [self = QPointer(this)](AccountResult<bool> signedIn) {
                               if (!self) return;
                               self->browser_waiting_ = false;
                               self->setBusy(false);
                               if (!signedIn) return emit self->said(accountErrorText(signedIn.error()));
                               if (*signedIn) emit self->signedIn();
                             });
}

void SignInModel::cancelBrowser() {
  if (browser_waiting_) session_.cancelBrowserSignIn();
}

}  // namespace varno::app
