#include "vnc/vnc_connect_model.h"

#include <QPointer>

#include "vnc/vnc_texts.h"

namespace varno::app {

VncConnectModel::VncConnectModel(VncDeviceStore& store, VncApi& api, VncDevice device, std::function<QDateTime()> now,
                                 Open open, QObject* parent)
    : QObject(parent),
      store_(store),
      api_(api),
      device_(std::move(device)),
      now_(std::move(now)),
      open_(std::move(open)),
      username_(device_.username),
      can_remember_(api_.canRememberPasswords()) {
  if (!can_remember_) return;
  api_.savedPassword(device_.id, [self = QPointer(this)](std::optional<QString> saved) {
    if (!self || !saved || !self->password_.isEmpty()) return;
    self->setPassword(*saved);
  });
}

QString VncConnectModel::summary() const { return vncSummary(device_); }

void VncConnectModel::setUsername(const QString& username) {
  if (username == username_) return;
  username_ = username;
  emit fieldsChanged();
}

void VncConnectModel::setPassword(const QString& password) {
  if (password == password_) return;
  password_ = password;
  emit fieldsChanged();
}

void VncConnectModel::setRemember(bool remember) {
  if (remember == remember_) return;
  remember_ = remember;
  emit fieldsChanged();
}

void VncConnectModel::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  emit busyChanged();
}

void VncConnectModel::connectDevice() {
  if (!canConnect() || busy_) return;
  // A stored port the add page would refuse is never handed on, where it would wrap to another port.
  if (!isVncPort(device_.port)) return emit failed(vncFailureText(api::VncFailure::blockedNotAHost));
  const int attempt = ++attempt_;
  std::optional<QString> user;
  if (device_.isMac) user = username_.trimmed();
  setBusy(true);
  api_.connect(device_, password_, user, [self = QPointer(this), attempt, user](VncConnected result) {
    if (!result) {
      if (!self || self->attempt_ != attempt) return;
      self->setBusy(false);
      emit self->failed(vncFailureText(result.error()));
      return;
    }
    if (!self || self->attempt_ != attempt) return (*result)->stop([] {});
    self->connected(user, std::move(*result));
  });
}

void VncConnectModel::connected(std::optional<QString> user, std::shared_ptr<VncConnection> connection) {
  device_ = device_.copyWith(user, now_(), std::nullopt);
  store_.saveDevice(device_);
  emit deviceChanged();
  if (can_remember_) {
    if (remember_ && !password_.isEmpty())
      api_.rememberPassword(device_.id, password_, [] {});
    else
      api_.forgetPassword(device_.id, [] {});
  }
  setBusy(false);
  open_({.device = device_, .connection = std::move(connection), .username = std::move(user)});
  emit opened();
}

void VncConnectModel::cancel() {
  ++attempt_;
  setBusy(false);
}

void VncConnectModel::reload() {
  for (const VncDevice& device : store_.devices()) {
    if (device.id != device_.id) continue;
    device_ = device;
    emit deviceChanged();
    return;
  }
}

}  // namespace varno::app
