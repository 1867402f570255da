#pragma once
// A running share of this computer over the call layer: the core's ShareHandle with what the UI adds to it (the
// code's expiry time, the clipboard's open state, the session's files, the exchange with the tray's sharing menu).
#include <memory>

#include "api_client.h"
#include "files/session_files.h"
#include "sharing/share_clock.h"
#include "sharing/sharing_bar.h"
#include "sharing/sharing_handle.h"

namespace varno::app {

class CoreSharing final : public SharingHandle, public std::enable_shared_from_this<CoreSharing> {
 public:
  // Reads the time the code has left once, and makes this share the one the tray's stop reaches. Files the
  // viewer sends are saved through `device`, which outlives the share.
  [[nodiscard]] static std::shared_ptr<CoreSharing> make(ShareHandleImpl handle, SharingBar& bar,
                                                         const ShareClock& clock, QString verifying_key,
                                                         DeviceFiles& device);

  [[nodiscard]] std::optional<WallTime> expiryTime() const override { return expiry_; }
  [[nodiscard]] QString link() const override;
  bool sendLink() override;
  void requestCode(ShareDone<QString> done) override;
  void waitForRequest(ShareDone<api::PeerInfo> done) override;
  [[nodiscard]] std::optional<QString> requesterStaffName(const QString& verifying_key) const override;
  void waitUntilWithdrawn(ShareDone<bool> done) override;
  void approve(bool control, bool clipboard, ShareDone<api::ConnectionPath> done) override;
  void reject(ShareDone<void> done) override;
  void waitForFirstFrame(ShareDone<void> done) override;
  void waitUntilEnded(ShareDone<void> done) override;
  void stop(ShareDone<void> done) override;
  void setClipboard(bool on, ShareDone<bool> done) override;
  [[nodiscard]] bool clipboardOpen() const override { return clipboard_open_; }
  [[nodiscard]] bool clipboardPossible() const override;
  [[nodiscard]] bool adminServiceRefuses() const override;
  [[nodiscard]] bool adminWindowsReachable() const override;
  void moveToBackground(const QString& tray_text) override;
  void setTrayText(const QString& tray_text) override;
  void onClipboardChanged(std::function<void(bool open)> changed) override { clipboard_changed_ = std::move(changed); }
  void onStopRequest(std::function<void()> requested) override { stop_requested_ = std::move(requested); }
  [[nodiscard]] SessionFiles* files() const override { return files_.get(); }
  [[nodiscard]] bool wantsUnlock() const override;
  [[nodiscard]] std::optional<QString> unlockEntryId() const override;
  void checkUnlock(const QString& asking_device_id, const QString& access_token,
                   ShareDone<api::UnlockOutcome> done) override;
  void offerUpdate(const QString& version, ShareDone<void> done) override;
  void endForUpdate(ShareDone<void> done) override;
  void nextUpdateOrder(ShareDone<QString> done) override;

 private:
  CoreSharing(ShareHandleImpl handle, SharingBar& bar, QString verifying_key, DeviceFiles& device);
  void set_clipboard_open(bool open);
  void stop_requested();
  void start_files();
  void send_from_tray();

  ShareHandleImpl handle_;
  SharingBar& bar_;
  QString verifying_key_;
  DeviceFiles& device_;
  std::unique_ptr<SessionFiles> files_;
  // The window went to the tray: from then on the tray's "send files" picks and sends.
  bool in_background_ = false;
  std::optional<WallTime> expiry_;
  bool clipboard_open_ = false;
  bool stop_request_done_ = false;
  std::function<void(bool)> clipboard_changed_;
  std::function<void()> stop_requested_;
};

}  // namespace varno::app
