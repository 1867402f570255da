#include "devices/my_devices.h"

#include <QtDebug>

#include <string>

#include "common/services/core_services.h"
#include "devices/snapshot_images.h"

namespace varno::app {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds first_retry = 5s;
constexpr std::chrono::milliseconds longest_retry = 120s;

QString watchFailureName(api::ShareFailure failure) {
  const std::string_view name = api::to_string(failure);
  return QString::fromUtf8(name.data(), qsizetype(name.size())).section(QLatin1Char('.'), 1);
}

}  // namespace

std::chrono::milliseconds nextRetry(std::chrono::milliseconds retry) { return std::min(retry * 2, longest_retry); }

MyDevices::MyDevices(AccountSession& session, WatchOpener openWatch, std::function<QString()> deviceName,
                     FileSnapshotStore& store, Delay delay, QObject* parent)
    : QObject(parent),
      session_(session),
      openWatch_(std::move(openWatch)),
      deviceName_(std::move(deviceName)),
      store_(store),
      delay_(std::move(delay)),
      retry_(first_retry) {}

MyDevices::~MyDevices() {
  ending_ = true;
  if (!watch_) return;
  OwnDeviceWatch* closing = watch_.get();
  closing->close([keep = std::move(watch_)] {});
}

void MyDevices::start() {
  connect(&session_, &AccountSession::changed, this, &MyDevices::followAccount);
  followAccount();
}

void MyDevices::followAccount() {
  if (session_.signedIn()) {
    if (!running_) runLoop();
    return;
  }
  described_ = false;
  notice_.reset();
  if (watch_) {
    // Closing makes the loop's wait for the next event fail, which ends the loop.
    OwnDeviceWatch* closing = watch_.get();
    closing->close([keep = std::move(watch_)] {});
  }
  if (devices_ || !online_.isEmpty()) {
    devices_.reset();
    online_.clear();
    emit changed();
  }
  store_.clear();
}

void MyDevices::runLoop() {
  running_ = true;
  if (!session_.signedIn()) return endLoop();
  describe([self = QPointer(this)] {
    if (!self) return;
    self->session_.accessToken([self](AccountResult<QString> token) {
      if (!self) return;
      if (!token) return self->accountFailed(token.error());
      self->openWatch_(*token, [self](ShareOutcome<std::unique_ptr<OwnDeviceWatch>> opened) {
        if (!self) return;
        if (!opened) return self->watchFailed(opened.error());
        std::shared_ptr<OwnDeviceWatch> watch = std::move(*opened);
        if (!self->session_.signedIn()) {
          OwnDeviceWatch* closing = watch.get();
          return closing->close([self, keep = std::move(watch)] {
            if (self) self->endLoop();
          });
        }
        self->watch_ = watch;
        ask_note(QStringLiteral("own watch connected"));
        self->retry_ = first_retry;
        self->watchNext(std::move(watch));
      });
    });
  });
}

void MyDevices::describe(std::move_only_function<void()> then) {
  if (described_) return then();
  // A name the user gave this device, here or on another of the account's devices, stays: the device describes
  // itself under the name the account lists it with, and under its own name only while the account lists none.
  refresh([self = QPointer(this), then = std::move(then)](AccountResult<void> listed) mutable {
    if (!self) return;
    if (!listed) return self->accountFailed(listed.error());
    QString name = self->listedName(self->thisDeviceId());
    if (name.isEmpty()) name = self->deviceName_();
    self->session_.describeThisDevice(name, [self, name, then = std::move(then)](AccountResult<void> sent) mutable {
      if (!self) return;
      if (!sent) return self->accountFailed(sent.error());
      self->describedName_ = name;
      self->described_ = true;
      then();
    });
  });
}

void MyDevices::watchNext(std::shared_ptr<OwnDeviceWatch> watch) {
  OwnDeviceWatch* waiting = watch.get();
  waiting->next([self = QPointer(this), watch = std::move(watch)](ShareOutcome<OwnDeviceEvent> event) mutable {
    if (!self || self->ending_) return;
    if (!event) return self->watchFailed(event.error());
    self->handle(std::move(*event), watch);
    self->watchNext(std::move(watch));
  });
}

void MyDevices::handle(OwnDeviceEvent event, const std::shared_ptr<OwnDeviceWatch>& watch) {
  if (auto* online = std::get_if<OwnDevicesOnline>(&event)) {
    online_ = online->device_ids;
    emit changed();
    for (const QString& id : std::as_const(online_)) {
      if (!find(id)) {
        refreshQuietly([] {});
        break;
      }
    }
  } else if (auto* ask = std::get_if<OwnDeviceAsked>(&event)) {
    ask_note(QStringLiteral("watch asked ") + ask->ask_id);
    asked(std::move(*ask), watch, false);
  } else if (auto* notice = std::get_if<OwnDeviceNoticed>(&event)) {
    noticed(std::move(*notice), false);
  }
}

void MyDevices::watchFailed(api::ShareFailure failure) {
  ask_note(QStringLiteral("own watch ended ") + watchFailureName(failure));
  if (failure == api::ShareFailure::signInRequired) session_.forget(QStringLiteral("signed_out"));
  retryLater();
}

void MyDevices::accountFailed(const AccountFailure& failure) {
  if (!std::holds_alternative<AccountError>(failure)) {
    // Not a failure of the network or the service: trying again would only fail again.
    qWarning().noquote() << "the own-device watch stopped:" << failureText(failure);
    watch_.reset();
    return endLoop();
  }
  retryLater();
}

void MyDevices::retryLater() {
  watch_.reset();
  if (!online_.isEmpty()) {
    online_.clear();
    emit changed();
  }
  if (!session_.signedIn()) return endLoop();
  delay_(retry_, [self = QPointer(this)] {
    if (!self) return;
    self->retry_ = nextRetry(self->retry_);
    self->runLoop();
  });
}

void MyDevices::endLoop() { running_ = false; }

void MyDevices::asked(OwnDeviceAsked ask, std::shared_ptr<OwnDeviceWatch> watch, bool reloaded) {
  const MyDevice* device = find(ask.device_id);
  if ((!device || !device->deviceKey) && !reloaded) {
    return refresh([self = QPointer(this), ask = std::move(ask), watch = std::move(watch)](AccountResult<void> listed) mutable {
      if (!self) return;
      if (!listed) {
        qWarning().noquote() << "answering an ask failed:" << failureText(listed.error());
        return self->declineOn(watch, ask.ask_id);
      }
      self->asked(std::move(ask), std::move(watch), true);
    });
  }
  if (!device || !device->deviceKey || !onAsk_) {
    ask_note(QStringLiteral("asked by unknown ") + ask.device_id);
    return declineOn(watch, ask.ask_id);
  }
  const MyDevice asking = *device;
  onAsk_(ask, asking, [self = QPointer(this), watch = std::move(watch), askId = ask.ask_id](std::optional<QString> failure) {
    if (!failure) return;
    qWarning().noquote() << "answering an ask failed:" << *failure;
    if (self) self->declineOn(watch, askId);
  });
}

void MyDevices::declineOn(const std::shared_ptr<OwnDeviceWatch>& watch, const QString& askId) {
  if (!watch) return;
  watch->decline(askId, [keep = watch, askId](ShareOutcome<void> declined) {
    if (!declined)
      qWarning().noquote() << "declining the ask" << askId << "failed:" << watchFailureName(declined.error());
  });
}

void MyDevices::decline(const QString& askId, ShareDone<void> done) {
  if (!watch_) return done({});
  watch_->decline(askId, std::move(done));
}

void MyDevices::noticed(OwnDeviceNoticed event, bool reloaded) {
  if (event.notice == OwnNotice::notMe && disowned_.contains(event.entry_id)) return;
  // Whoever entered this computer is not to stay until a listing of the devices, which may be slow or fail,
  // has named them. Before this computer knows its own id, the entry is ended all the same: only a session
  // that entry opened here ends.
  if (!reloaded && event.notice == OwnNotice::notMe && onEntryDisowned_) {
    const QString me = thisDeviceId();
    if (me.isEmpty() || event.entered_device_id == me) onEntryDisowned_(event.entry_id);
  }
  if (!reloaded && (!find(event.entering_device_id) || !find(event.entered_device_id))) {
    return refreshQuietly([self = QPointer(this), event = std::move(event)]() mutable {
      if (self) self->noticed(std::move(event), true);
    });
  }
  const QString me = thisDeviceId();
  const bool fromThis = !me.isEmpty() && event.entering_device_id == me;
  const bool toThis = !me.isEmpty() && event.entered_device_id == me;
  bool shown = true;
  switch (event.notice) {
    case OwnNotice::entered:
    case OwnNotice::locked: shown = !fromThis && !toThis; break;
    case OwnNotice::totpLocked: shown = !fromThis; break;
    case OwnNotice::notMe: break;
  }
  if (!shown) return;
  const MyDevice* from = find(event.entering_device_id);
  const MyDevice* to = find(event.entered_device_id);
  notice_ = EntryNotice{.entryId = event.entry_id,
                        .kind = event.notice,
                        .fromName = from ? from->name : QString(),
                        .toName = to ? to->name : QString(),
                        .toThisDevice = toThis};
  ++noticeTurn_;
  emit changed();
  if (onNotice_) onNotice_(*notice_);
}

void MyDevices::refresh(AccountDone<void> done) {
  session_.listDevices([self = QPointer(this), done = std::move(done)](AccountResult<QList<MyDevice>> listed) mutable {
    if (!listed) return done(std::unexpected(std::move(listed.error())));
    // An answer that comes after a sign-out must not bring the devices back.
    if (self && self->session_.signedIn()) {
      self->devices_ = std::move(*listed);
      emit self->changed();
    }
    done({});
  });
}

void MyDevices::refreshQuietly(std::move_only_function<void()> then) {
  refresh([then = std::move(then)](AccountResult<void> listed) mutable {
    if (!listed && !std::holds_alternative<AccountError>(listed.error()))
      qWarning().noquote() << "listing the devices failed:" << failureText(listed.error());
    then();
  });
}

void MyDevices::rename(const QString& deviceId, const QString& name, AccountDone<void> done) {
  session_.renameDevice(deviceId, name, [self = QPointer(this), done = std::move(done)](AccountResult<void> renamed) mutable {
    if (!renamed || !self) return done(std::move(renamed));
    self->refresh(std::move(done));
  });
}

void MyDevices::signOutDevice(const QString& deviceId, AccountDone<void> done) {
  session_.signOutDevice(deviceId, [self = QPointer(this), done = std::move(done)](AccountResult<void> out) mutable {
    if (!out || !self) return done(std::move(out));
    self->refresh(std::move(done));
  });
}

void MyDevices::disown(const QString& entryId, bool intoThisDevice, AccountDone<void> done) {
  disowned_.insert(entryId);
  // Whoever entered is not to stay a moment longer, nor until a service that may not answer has answered.
  if (intoThisDevice && onEntryDisowned_) onEntryDisowned_(entryId);
  session_.disownUnattendedEntry(entryId, [self = QPointer(this), entryId, intoThisDevice, done = std::move(done)](
                                              AccountResult<void> disowned) mutable {
    if (!disowned || !self) return done(std::move(disowned));
    if (self->notice_ && self->notice_->entryId == entryId) self->notice_.reset();
    if (intoThisDevice && self->onNotice_)
      self->onNotice_(EntryNotice{.entryId = entryId, .kind = OwnNotice::notMe, .toThisDevice = true});
    self->refreshQuietly([] {});
    emit self->changed();
    done({});
  });
}

void MyDevices::closeNotice() {
  if (!notice_) return;
  notice_.reset();
  emit changed();
}

std::optional<QString> MyDevices::snapshotAddressOf(const QString& deviceId) const {
  if (!store_.lookup(deviceId)) return std::nullopt;
  return snapshotAddress(deviceId, store_.version());
}

void MyDevices::keepSnapshot(const QString& deviceId, QByteArray jpeg) {
  // A tab can outlive the sign-in it was opened under: its pictures are kept only while the device is one of
  // the signed-in account's, never into the folder a sign-out cleared or under another account.
  if (!session_.signedIn() || !find(deviceId)) return;
  store_.write(deviceId, std::move(jpeg));
  emit changed();
}

QString MyDevices::thisDeviceName() const {
  for (const auto& device : devices_.value_or(QList<MyDevice>{}))
    if (device.thisDevice && !device.name.isEmpty()) return device.name;
  return describedName_;
}

QString MyDevices::listedName(const QString& deviceId) const {
  const MyDevice* device = deviceId.isEmpty() ? nullptr : find(deviceId);
  return device ? device->name.trimmed() : QString();
}

const MyDevice* MyDevices::find(const QString& deviceId) const {
  if (!devices_) return nullptr;
  for (const auto& device : *devices_)
    if (device.deviceId == deviceId) return &device;
  return nullptr;
}

QString MyDevices::thisDeviceId() const {
  for (const auto& device : devices_.value_or(QList<MyDevice>{}))
    if (device.thisDevice) return device.deviceId;
  return {};
}

}  // namespace varno::app
