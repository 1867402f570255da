#pragma once
// Answers an ask of another of the account's devices to see this computer. It takes an ask only while the home
// page is alone on screen and nothing is shared, starts a share made for that ask, and when the asking device's
// request comes either lets it in without approval (the core has checked its unlock), refuses it, or hands it to
// the person at this computer to decide. Every entry without approval is reported to the account service. One
// ask at a time; the flows it begins belong to the active share from then on.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "account/account_records.h"
#include "devices/own_device_watch.h"
#include "sharing/active_share.h"
#include "sharing/quick_share_api.h"
#include "sharing/share_clock.h"

namespace varno::app {

// What the answerer needs of the account: fresh tokens, this device's private key and the reports of entries.
class OwnAskAccount {
 public:
  virtual ~OwnAskAccount() = default;
  virtual void accessToken(AccountDone<QString> done) = 0;
  [[nodiscard]] virtual std::optional<QByteArray> privateKey() const = 0;
  virtual void report(const QString& entryId, const QString& outcome, AccountDone<void> done) = 0;
};

struct OwnAskServices {
  QuickShareApi& api;
  ShareClock& clock;
  ActiveShare& active;
  OwnAskAccount& account;
  // Whether the home page is alone on screen (no page or dialog over it); none while there is no home page.
  std::function<std::optional<bool>()> homeAlone;
  // Whether this computer is viewing other devices.
  std::function<bool()> remotesOpen;
  // This side as the asking device sees it.
  std::function<api::PeerInfo()> details;
  // Whether an entry without approval shares the clipboard.
  std::function<bool()> clipboardOnEntry;
  // Lets the viewer update this computer while the flow runs.
  std::function<void(ShareFlow& flow)> followUpdates;
  // The account service's key for unlock tickets and staff proofs.
  QString verifyingKey;
};

class OwnAskAnswerer : public QObject {
  Q_OBJECT

 public:
  // `done` runs once the ask is dealt with: with a reason when the ask is left to be declined by the watch.
  using Done = std::move_only_function<void(std::optional<QString> declineReason)>;

  // The services outlive the answerer.
  explicit OwnAskAnswerer(OwnAskServices services, QObject* parent = nullptr);
  ~OwnAskAnswerer() override;

  void answer(const OwnDeviceAsked& ask, const MyDevice& device, Done done);
  // The entry was disowned: the session it opened here ends at once, as a stop by this computer's user ends it,
  // and an entry still being let in is stopped before it gets in.
  void endEntry(const QString& entryId);

  // An ask is being answered.
  [[nodiscard]] bool busy() const { return busy_; }

 private:
  struct Answer;

  [[nodiscard]] bool free(bool homeAlone) const;
  void started(const std::shared_ptr<Answer>& answer, ShareOutcome<std::shared_ptr<SharingHandle>> share);
  void requested(const std::shared_ptr<Answer>& answer, api::PeerInfo requester);
  void unlockChecked(const std::shared_ptr<Answer>& answer, api::UnlockOutcome outcome);
  void decideHere(const std::shared_ptr<Answer>& answer);
  void enterWithoutApproval(const std::shared_ptr<Answer>& answer);
  void refuse(const std::shared_ptr<Answer>& answer);
  void failed(const std::shared_ptr<Answer>& answer, const QString& failure);
  void stopThenFinish(const std::shared_ptr<Answer>& answer);
  void finish(const std::shared_ptr<Answer>& answer, std::optional<QString> declineReason);
  void begin(std::unique_ptr<ShareFlow> flow);
  void report(const std::optional<QString>& entryId, const QString& outcome);

  OwnAskServices s_;
  bool busy_ = false;
  // The answer under way, if any; it belongs to the waits it is in.
  std::weak_ptr<Answer> answering_;
};

}  // namespace varno::app
