#pragma once
// One attempt to share this computer's screen, from the request for a code to the end of the session:
// starting → waiting (code, QR and link shown) → deciding (someone asks) → sharing → ended.
// Every step that waits on the core may be overtaken by the user or by another event. A generation counter decides
// whether an answer is still wanted: each waiting step remembers the generation at its start and drops its
// answer when the counter has moved on. `busy` keeps a second approve or decline out, `stopping` a second stop.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include "api_types.h"
#include "files/session_files.h"
#include "sharing/quick_share_api.h"
#include "sharing/share_clock.h"
#include "sharing/share_notice.h"
#include "sharing/sharing_handle.h"

namespace varno::app {

class AskerIdentity;

class ShareFlow : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the home page and the answers to own devices")
  Q_PROPERTY(Stage stage READ stage NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(bool fromAccount READ fromAccount NOTIFY changed)
  Q_PROPERTY(QString code READ code NOTIFY changed)
  Q_PROPERTY(bool codeFailed READ codeFailed NOTIFY changed)
  Q_PROPERTY(bool usedCodeReplaced READ usedCodeReplaced NOTIFY changed)
  Q_PROPERTY(QString link READ link NOTIFY changed)
  Q_PROPERTY(bool hasExpiry READ hasExpiry NOTIFY changed)
  Q_PROPERTY(bool expired READ expired NOTIFY timeChanged)
  Q_PROPERTY(double timeLeft READ timeLeft NOTIFY timeChanged)
  Q_PROPERTY(bool canCopyCode READ canCopyCode NOTIFY timeChanged)
  Q_PROPERTY(bool canCopyLink READ canCopyLink NOTIFY timeChanged)
  Q_PROPERTY(QString requesterName READ requesterName NOTIFY changed)
  Q_PROPERTY(QString requesterTypedName READ requesterTypedName NOTIFY changed)
  Q_PROPERTY(QString badgeName READ badgeName NOTIFY changed)
  Q_PROPERTY(QString requesterPhoto READ requesterPhoto NOTIFY changed)
  Q_PROPERTY(QString requesterOs READ requesterOs NOTIFY changed)
  Q_PROPERTY(QString requesterAppVersion READ requesterAppVersion NOTIFY changed)
  Q_PROPERTY(bool staff READ staff NOTIFY changed)
  Q_PROPERTY(bool control READ control NOTIFY changed)
  Q_PROPERTY(bool clipboard READ clipboard NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(Path path READ path NOTIFY changed)
  Q_PROPERTY(bool connected READ connected NOTIFY changed)
  Q_PROPERTY(double sharingTime READ sharingTime NOTIFY timeChanged)
  Q_PROPERTY(bool clipboardPossible READ clipboardPossible NOTIFY changed)
  Q_PROPERTY(bool clipboardOpen READ clipboardOpen NOTIFY changed)
  Q_PROPERTY(bool adminWindowsReachable READ adminWindowsReachable NOTIFY changed)
  Q_PROPERTY(bool adminServiceRefuses READ adminServiceRefuses NOTIFY changed)
  Q_PROPERTY(bool addOnWarning READ addOnWarning NOTIFY changed)
  Q_PROPERTY(varno::app::SessionFiles* files READ files NOTIFY changed)

 public:
  enum class Stage { Starting, Waiting, Deciding, Sharing, Ended };
  Q_ENUM(Stage)
  // How the session's pictures travel: None until the approval reported it.
  enum class Path { None, Direct, Server, ServerFallback };
  Q_ENUM(Path)

  // A flow the home page starts with `start`. After a request that was declined or whose approval was cancelled it
  // starts a new share, since the decline voided the way that request came; after a withdrawn request it waits
  // again on the same share, with a new code only when the request came by the code, which lets one request in.
  // `verifying_key` checks a requester's staff proof. `self` (may be null) is this side's account identity: when
  // the account names this side, a share goes under the account's name, device and photo. The api, the clock
  // and the identity outlive the flow.
  ShareFlow(QuickShareApi& api, ShareClock& clock, QString verifying_key, AskerIdentity* self = nullptr,
            QObject* parent = nullptr);
  ~ShareFlow() override;

  // A flow for an ask of another of the account's devices, decided by the user: it enters deciding at once
  // with `requester`, "can control" preselected as `control`, and ends when the request does not lead to a
  // session.
  [[nodiscard]] static std::unique_ptr<ShareFlow> forRequest(QuickShareApi& api, ShareClock& clock,
                                                             QString verifying_key, bool control,
                                                             std::shared_ptr<SharingHandle> handle,
                                                             api::PeerInfo requester);
  // A flow for an entry that was approved without asking the user: it begins the session at once, over the path
  // the approval opened. The clipboard is shared only with control.
  [[nodiscard]] static std::unique_ptr<ShareFlow> approved(QuickShareApi& api, ShareClock& clock, bool clipboard,
                                                           bool control, std::shared_ptr<SharingHandle> handle,
                                                           api::PeerInfo requester, api::ConnectionPath path);

  // Starts a share under `name`, which is remembered as the sharing name; when the account names this side, under
  // the account's name instead.
  Q_INVOKABLE void start(const QString& name);
  // Stops the share that waits and starts a new one (a new code and link), under `name` when it is not empty.
  Q_INVOKABLE void renew(const QString& name = QString());
  Q_INVOKABLE void requestCodeAgain();
  Q_INVOKABLE void setControl(bool on);
  Q_INVOKABLE void setClipboard(bool on);
  Q_INVOKABLE void approve();
  Q_INVOKABLE void reject();
  Q_INVOKABLE void stop();
  // The clipboard switch while sharing.
  Q_INVOKABLE void shareClipboard(bool on);
  // Put the code (without the group spaces) or the link on the clipboard; false when there is nothing that
  // still works to copy.
  Q_INVOKABLE bool copyCode();
  Q_INVOKABLE bool copyLink();

  [[nodiscard]] Stage stage() const { return stage_; }
  [[nodiscard]] QString name() const { return name_; }
  // The shown name is the account's, and is not edited here.
  [[nodiscard]] bool fromAccount() const { return from_account_; }
  [[nodiscard]] QString code() const { return code_.value_or(QString()); }
  [[nodiscard]] bool codeFailed() const { return code_failed_; }
  // The code on screen replaces one that a request used up, on a share the flow started anew or on the same one.
  [[nodiscard]] bool usedCodeReplaced() const { return used_code_replaced_; }
  [[nodiscard]] QString link() const;
  [[nodiscard]] bool hasExpiry() const;
  // The code has an expiry time and it has come.
  [[nodiscard]] bool expired() const;
  // Milliseconds until the code expires; 0 without an expiry time or after it.
  [[nodiscard]] double timeLeft() const;
  [[nodiscard]] bool canCopyCode() const { return code_.has_value() && handle_ && !expired(); }
  [[nodiscard]] bool canCopyLink() const { return handle_ != nullptr && !expired(); }
  // The staff name, else the typed name, joined with the device name by " · " when that is not blank.
  [[nodiscard]] QString requesterName() const;
  [[nodiscard]] QString requesterTypedName() const;
  [[nodiscard]] QString badgeName() const;
  // The requester's photo as a round picture's address; empty without one or when it is no picture.
  [[nodiscard]] QString requesterPhoto() const;
  [[nodiscard]] QString requesterOs() const;
  [[nodiscard]] QString requesterAppVersion() const;
  [[nodiscard]] bool staff() const { return staff_name_.has_value(); }
  [[nodiscard]] std::optional<QString> staffName() const { return staff_name_; }
  [[nodiscard]] bool control() const { return control_; }
  [[nodiscard]] bool clipboard() const { return clipboard_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] bool stopping() const { return stopping_; }
  [[nodiscard]] Path path() const { return path_; }
  // The viewer has shown the first picture.
  [[nodiscard]] bool connected() const { return sharing_since_.has_value(); }
  // Milliseconds since the first picture; 0 before it.
  [[nodiscard]] double sharingTime() const;
  [[nodiscard]] bool clipboardPossible() const { return clipboard_possible_; }
  [[nodiscard]] bool clipboardOpen() const { return clipboard_open_; }
  [[nodiscard]] bool adminWindowsReachable() const { return admin_windows_reachable_; }
  [[nodiscard]] bool adminServiceRefuses() const { return admin_service_refuses_; }
  // The controller cannot reach administrator windows on this device, and this device has them.
  [[nodiscard]] bool addOnWarning() const { return add_on_warning_; }
  // The session's file transfer while sharing, when the session carries files; null otherwise.
  [[nodiscard]] SessionFiles* files() const;
  [[nodiscard]] int generation() const { return generation_; }
  // The running share's handle; null before a share started and after it ended.
  [[nodiscard]] std::shared_ptr<SharingHandle> sharingHandle() const { return handle_; }

 signals:
  void changed();
  // The running times and the expiry: every second while they run, and once just after the code expired.
  void timeChanged();
  // A message for the home page, delivered after the step that raised it has finished.
  void noticed(const varno::app::ShareNotice& notice);

 private:
  void set_handle(std::shared_ptr<SharingHandle> handle);
  void started(int generation, ShareOutcome<std::shared_ptr<SharingHandle>> started);
  void go_waiting();
  void ask_for_code(int generation);
  void enter_deciding(api::PeerInfo requester, bool control);
  void after_request();
  void after_withdrawal();
  void begin_session();
  [[nodiscard]] QString tray_text() const;
  void session_over(ShareOutcome<void> outcome);
  void end(std::optional<ShareNotice> notice = std::nullopt);
  void emit_notice(ShareNotice notice);
  void notify();
  void follow_time();

  QuickShareApi& api_;
  ShareClock& clock_;
  QString verifying_key_;
  AskerIdentity* self_ = nullptr;
  bool from_account_ = false;
  bool waits_again_ = true;
  Stage stage_ = Stage::Starting;
  QString name_;
  std::shared_ptr<SharingHandle> handle_;
  std::optional<QString> code_;
  bool code_failed_ = false;
  bool used_code_replaced_ = false;
  std::optional<api::PeerInfo> requester_;
  std::optional<QString> staff_name_;
  bool control_ = false;
  bool clipboard_ = false;
  bool busy_ = false;
  Path path_ = Path::None;
  std::optional<WallTime> sharing_since_;
  bool clipboard_possible_ = false;
  bool clipboard_open_ = false;
  bool admin_windows_reachable_ = true;
  bool add_on_warning_ = false;
  bool admin_service_refuses_ = false;
  int generation_ = 0;
  bool stopping_ = false;
  std::unique_ptr<ShareAlarm> expiry_alarm_;
  std::unique_ptr<ShareAlarm> tick_alarm_;
  // The session's files tell their problems through the flow's notices until the flow ends.
  QMetaObject::Connection files_told_;
};

}  // namespace varno::app
