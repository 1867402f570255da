#include "account/sign_in_code_model.h"

#include <QPointer>

#include "account/account_error_text.h"

namespace varno::app {

SignInCodeModel::SignInCodeModel(AccountSession& session, OtpChannel channel, QString destination,
                                 OtpChallenge challenge, QObject* parent)
    : QObject(parent),
      session_(session),
      channel_(channel),
      destination_(std::move(destination)),
      challenge_(std::move(challenge)) {
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &SignInCodeModel::tick);
  timer_.start();
}

int SignInCodeModel::secondsLeft() const {
  return int(qMax<qint64>(0, session_.now().msecsTo(challenge_.resendAfter) / 1000));
}

QString SignInCodeModel::waitText() const {
  const int left = secondsLeft();
  return QStringLiteral("%1:%2").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
}

void SignInCodeModel::tick() {
  // Redrawn each second while there is a wait to count down; once it is over nothing changes until a new code.
  emit changed();
  if (secondsLeft() == 0) timer_.stop();
}

void SignInCodeModel::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit changed();
}

void SignInCodeModel::verify(const QString& typed) {
  const QString code = typed.trimmed();
  if (code.size() != 6 || busy_) return;
  setBusy(true);
  session_.verifyOtp(challenge_.otpId, code, [self = QPointer(this)](AccountResult<void> verified) {
    if (!self) return;
    self->setBusy(false);
    if (verified) return emit self->verified();
    emit self->refused();
    emit self->said(accountErrorText(verified.error()));
  });
}

void SignInCodeModel::resend() {
  if (busy_) return;
  setBusy(true);
  session_.requestOtp(channel_, destination_, [self = QPointer(this)](AccountResult<OtpChallenge> challenge) {
    if (!self) return;
    if (challenge) {
      self->challenge_ = std::move(*challenge);
      self->timer_.start();
    } else {
      emit self->said(accountErrorText(challenge.error()));
    }
    self->setBusy(false);
  });
}

void SignInCodeModel::leave() { emit left(); }

}  // namespace varno::app
