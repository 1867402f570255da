#include "unattended/unattended_secret_ask.h"

#include <utility>

namespace varno::app {

void UnattendedSecretAsk::ask(const QString& deviceName, const QString& error, const QString& password,
                              std::move_only_function<void(Answer)> answered) {
  if (answered_) answer(std::monostate{});
  device_name_ = deviceName;
  error_ = error;
  password_ = password;
  answered_ = std::move(answered);
  emit changed();
}

void UnattendedSecretAsk::enterWith(const QString& password, const QString& code) {
  answer(EnterWithSecret{.password = password, .code = code.trimmed()});
}

void UnattendedSecretAsk::askForApproval() { answer(AskForApproval{}); }

void UnattendedSecretAsk::dismiss() { answer(std::monostate{}); }

void UnattendedSecretAsk::answer(Answer answer) {
  if (!answered_) return;
  // The other device's password is kept no longer than the ask.
  device_name_.clear();
  error_.clear();
  password_.clear();
  auto answered = std::exchange(answered_, nullptr);
  emit changed();
  answered(std::move(answer));
}

}  // namespace varno::app
