#include "unattended/totp_setup.h"

#include <QClipboard>
#include <QGuiApplication>

#include "account/account_error_text.h"
#include "common/texts/language_news.h"
#include "unattended/unattended_rules.h"

namespace varno::app {

TotpSetup::TotpSetup(QObject* parent) : QObject(parent) {
  connect(&LanguageNews::instance(), &LanguageNews::changed, this, &TotpSetup::changed);
}

void TotpSetup::setUnattended(Unattended* unattended) {
  if (unattended_ == unattended) return;
  unattended_ = unattended;
  emit changed();
}

QString TotpSetup::groupedKey() const { return varno::app::groupedKey(key()); }

void TotpSetup::setCode(const QString& code) {
  if (code_ == code) return;
  code_ = code;
  error_.clear();
  emit changed();
}

bool TotpSetup::canConfirm() const { return enrolment_ && !confirming_ && codeFits(code_); }

void TotpSetup::start() {
  if (!unattended_) return;
  error_.clear();
  enrolment_.reset();
  emit changed();
  unattended_->startTotp([self = QPointer(this)](AccountResult<TotpEnrolment> started) {
    if (!self) return;
    if (started) {
      self->enrolment_ = std::move(*started);
    } else if (accountErrorCode(started.error()) == QStringLiteral("totp_enrolled")) {
      if (self->unattended_) self->unattended_->totpSetUp();
      return emit self->done();
    } else {
      self->error_ = LocalText([failure = started.error()] { return accountErrorText(failure); });
    }
    emit self->changed();
  });
}

void TotpSetup::confirm() {
  if (!unattended_ || !canConfirm()) return;
  confirming_ = true;
  emit changed();
  unattended_->confirmTotp(code_.trimmed(), [self = QPointer(this)](AccountResult<void> confirmed) {
    if (!self) return;
    if (confirmed) {
      if (self->unattended_) self->unattended_->totpSetUp();
      return emit self->done();
    }
    self->confirming_ = false;
    self->error_ = LocalText([failure = confirmed.error()] { return accountErrorText(failure); });
    emit self->changed();
  });
}

void TotpSetup::copyKey() {
  QGuiApplication::clipboard()->setText(key());
  emit said(qtTrId("setupKeyCopied"));
}

}  // namespace varno::app
