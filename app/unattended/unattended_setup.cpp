#include "unattended/unattended_setup.h"

#include "account/account_error_text.h"
#include "common/texts/language_news.h"
#include "unattended/readiness_words.h"
#include "unattended/unattended_rules.h"

namespace varno::app {

UnattendedSetup::UnattendedSetup(QObject* parent) : QObject(parent) {
  connect(&LanguageNews::instance(), &LanguageNews::changed, this, &UnattendedSetup::changed);
}

void UnattendedSetup::setUnattended(Unattended* unattended) {
  if (unattended_ == unattended) return;
  unattended_ = unattended;
  emit changed();
}

void UnattendedSetup::setPassword(const QString& password) {
  if (password_ == password) return;
  password_ = password;
  error_.clear();
  emit changed();
}

void UnattendedSetup::setAgain(const QString& again) {
  if (again_ == again) return;
  again_ = again;
  error_.clear();
  emit changed();
}

std::optional<api::UnattendedSetFailure> UnattendedSetup::problemOf() const {
  if (password_.isEmpty() || !unattended_) return std::nullopt;
  return unattended_->passwordProblem(password_, wordsToAvoid_);
}

QString UnattendedSetup::problem() const {
  const auto failure = problemOf();
  return failure ? passwordProblemText(*failure) : QString();
}

QString UnattendedSetup::mismatch() const {
  return !again_.isEmpty() && again_ != password_ ? qtTrId("passwordsDiffer") : QString();
}

bool UnattendedSetup::canSave() const {
  return !saving_ && enrolled_ == Enrolled::Yes && !password_.isEmpty() && !problemOf() && again_ == password_;
}

void UnattendedSetup::begin() {
  checkTotp();
  if (!unattended_) return;
  unattended_->wordsToAvoid([self = QPointer(this)](QStringList words) {
    if (!self) return;
    self->wordsToAvoid_ = std::move(words);
    emit self->changed();
  });
  checkReadiness();
}

void UnattendedSetup::checkReadiness() {
  if (!unattended_) return;
  unattended_->readiness([self = QPointer(this)](std::vector<api::ReadinessCheck> checks) {
    if (!self) return;
    self->checks_ = std::move(checks);
    emit self->changed();
  });
}

void UnattendedSetup::openReadiness(const QString& item) {
  if (!unattended_) return;
  for (const auto& check : checks_) {
    if (readinessKey(check.item) != item) continue;
    return unattended_->openReadiness(check.item, [self = QPointer(this)] {
      if (self) self->checkReadiness();
    });
  }
}

QVariantList UnattendedSetup::readiness() const {
  QVariantList rows;
  const QString host = unattended_ ? unattended_->webHost() : QString();
  for (const auto& check : checks_) {
    const ReadinessWords words = readinessWords(check.item, host);
    const std::string_view state = api::to_string(check.state);
    rows.append(QVariantMap{{QStringLiteral("item"), readinessKey(check.item)},
                            {QStringLiteral("name"), words.name},
                            {QStringLiteral("help"), words.help},
                            {QStringLiteral("action"), words.action},
                            {QStringLiteral("state"), QString::fromUtf8(state.substr(state.find('.') + 1))}});
  }
  return rows;
}

void UnattendedSetup::checkTotp() {
  if (!unattended_) return;
  enrolmentError_.clear();
  emit changed();
  unattended_->totpEnrolled([self = QPointer(this)](AccountResult<bool> enrolled) {
    if (!self) return;
    if (enrolled)
      self->enrolled_ = *enrolled ? Enrolled::Yes : Enrolled::No;
    else
      self->enrolmentError_ = LocalText([failure = enrolled.error()] { return accountErrorText(failure); });
    emit self->changed();
  });
}

void UnattendedSetup::enrolledNow() {
  enrolled_ = Enrolled::Yes;
  emit changed();
}

void UnattendedSetup::save() {
  if (!unattended_ || !canSave()) {
    if (again_ != password_) {
      error_ = LocalText([] { return qtTrId("passwordsDiffer"); });
      emit changed();
    }
    return;
  }
  saving_ = true;
  emit changed();
  unattended_->turnOn(password_, wordsToAvoid_, [self = QPointer(this)](std::expected<void, TurnOnFailure> on) {
    if (!self) return;
    if (on) return emit self->closed();
    self->saving_ = false;
    if (const auto* refused = std::get_if<api::UnattendedSetFailure>(&on.error())) {
      self->error_ = LocalText([refused = *refused] { return passwordProblemText(refused); });
    } else {
      const auto& failure = std::get<AccountFailure>(on.error());
      self->error_ = LocalText([failure] { return accountErrorText(failure); });
      if (accountErrorCode(failure) == QStringLiteral("totp_not_enrolled")) self->enrolled_ = Enrolled::No;
    }
    emit self->changed();
  });
}

}  // namespace varno::app
