#pragma once
// The signed-in account's devices: the list the account service reports, which of them are online, the latest
// notice of an entry without approval, and the last picture seen of each. While signed in it keeps the watch on
// the own devices open, reconnecting after 5, 10, 20 ... s up to 120 s; asks go to the answerer, the rest stays
// here. Signing out forgets all of it, the pictures on disk included.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "account/account_session.h"
#include "devices/own_device_watch.h"
#include "devices/snapshots.h"

namespace varno::app {

// Another own device entered, or tried to enter, a device of the account without approval.
struct EntryNotice {
  QString entryId;
  OwnNotice kind = OwnNotice::entered;
  QString fromName;  // empty when the entering device is not listed
  QString toName;    // empty when the entered device is not listed
  bool toThisDevice = false;
  bool operator==(const EntryNotice&) const = default;
};

class MyDevices : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")

 public:
  using WatchOpener = std::function<void(const QString& access_token, ShareDone<std::unique_ptr<OwnDeviceWatch>> done)>;
  // Runs `then` once after `delay` on the UI's loop; a test moves its own clock.
  using Delay = std::function<void(std::chrono::milliseconds delay, std::move_only_function<void()> then)>;
  // Answers an ask from an own device; `done` runs when it is dealt with, with the failure that leaves the ask
  // to be declined here, if any.
  using AskHandler = std::function<void(const OwnDeviceAsked& ask, const MyDevice& device,
                                        std::move_only_function<void(std::optional<QString> failure)> done)>;
  using NoticeHandler = std::function<void(const EntryNotice& notice)>;
  using EntryHandler = std::function<void(const QString& entryId)>;

  // The session and the store belong to the caller and outlive the model.
  MyDevices(AccountSession& session, WatchOpener openWatch, std::function<QString()> deviceName,
            FileSnapshotStore& store, Delay delay, QObject* parent = nullptr);
  // Gives the open watch back to the core.
  ~MyDevices() override;

  void setOnAsk(AskHandler handler) { onAsk_ = std::move(handler); }
  void setOnNotice(NoticeHandler handler) { onNotice_ = std::move(handler); }
  // Hears of every "Not me" about an entry into this computer, said here (at once, before the service answers)
  // or on another device of the account, so that whatever the entry opened ends.
  void setOnEntryDisowned(EntryHandler handler) { onEntryDisowned_ = std::move(handler); }

  // Follows the session from now on, and at once.
  void start();
  // Lists the devices again; kept only when the session is still signed in when the answer comes.
  void refresh(AccountDone<void> done);
  void rename(const QString& deviceId, const QString& name, AccountDone<void> done);
  void signOutDevice(const QString& deviceId, AccountDone<void> done);
  // "Not me": the entry is disowned at the service, its notice dropped here and never shown again. When the
  // entry was into this computer, the notice hook hears of it as of a "Not me" from elsewhere, since this
  // device never shows the notice of its own "Not me".
  void disown(const QString& entryId, bool intoThisDevice, AccountDone<void> done);
  void closeNotice();
  // Declines an ask on the open watch; nothing without one.
  void decline(const QString& askId, ShareDone<void> done);
  // Keeps the last picture of one of the signed-in account's listed devices; any other picture is dropped.
  void keepSnapshot(const QString& deviceId, QByteArray jpeg);

  [[nodiscard]] const std::optional<QList<MyDevice>>& devices() const { return devices_; }
  [[nodiscard]] const std::optional<EntryNotice>& notice() const { return notice_; }
  // Counts the notices so far: the same entry reported twice is two notices, which the views tell apart.
  [[nodiscard]] quint64 noticeTurn() const { return noticeTurn_; }
  [[nodiscard]] QString thisDeviceId() const;
  [[nodiscard]] QString thisDeviceName() const;
  [[nodiscard]] bool isOnline(const QString& deviceId) const { return online_.contains(deviceId); }
  [[nodiscard]] std::optional<QByteArray> snapshotOf(const QString& deviceId) const { return store_.lookup(deviceId); }
  // Where a view finds the device's last snapshot; none when none is kept.
  [[nodiscard]] std::optional<QString> snapshotAddressOf(const QString& deviceId) const;

 signals:
  void changed();

 private:
  void followAccount();
  void runLoop();
  void describe(std::move_only_function<void()> then);
  void watchNext(std::shared_ptr<OwnDeviceWatch> watch);
  void handle(OwnDeviceEvent event, const std::shared_ptr<OwnDeviceWatch>& watch);
  void watchFailed(api::ShareFailure failure);
  void accountFailed(const AccountFailure& failure);
  void retryLater();
  void endLoop();
  void asked(OwnDeviceAsked ask, std::shared_ptr<OwnDeviceWatch> watch, bool reloaded);
  void declineOn(const std::shared_ptr<OwnDeviceWatch>& watch, const QString& askId);
  void noticed(OwnDeviceNoticed event, bool reloaded);
  void refreshQuietly(std::move_only_function<void()> then);
  [[nodiscard]] const MyDevice* find(const QString& deviceId) const;
  // The name the account lists the device under; empty when it lists none.
  [[nodiscard]] QString listedName(const QString& deviceId) const;

  AccountSession& session_;
  WatchOpener openWatch_;
  std::function<QString()> deviceName_;
  FileSnapshotStore& store_;
  Delay delay_;
  AskHandler onAsk_;
  NoticeHandler onNotice_;
  EntryHandler onEntryDisowned_;
  std::optional<EntryNotice> notice_;
  quint64 noticeTurn_ = 0;
  QSet<QString> disowned_;
  std::optional<QList<MyDevice>> devices_;
  QSet<QString> online_;
  std::shared_ptr<OwnDeviceWatch> watch_;
  bool running_ = false;
  bool ending_ = false;
  bool described_ = false;
  QString describedName_;
  std::chrono::milliseconds retry_{5000};
};

// The waits between failed attempts to watch: each twice the last, at most 120 s.
[[nodiscard]] std::chrono::milliseconds nextRetry(std::chrono::milliseconds retry);

}  // namespace varno::app
