#pragma once
// One running share of this computer, as the share flow sees it. The program's implementation goes through the
// call layer (CoreSharing); a test gives the flow a fake. Every waiting call answers on the UI's loop, possibly
// at once, with the value or the core's ShareFailure.
#include <QString>

#include <expected>
#include <functional>
#include <optional>

#include "api_types.h"
#include "sharing/share_clock.h"

namespace varno::app {

class SessionFiles;

template <class T>
using ShareOutcome = std::expected<T, api::ShareFailure>;
template <class T>
using ShareDone = std::move_only_function<void(ShareOutcome<T>)>;

class SharingHandle {
 public:
  virtual ~SharingHandle() = default;

  // When the code and the link stop working; none when the core gave no time limit.
  [[nodiscard]] virtual std::optional<WallTime> expiryTime() const = 0;
  [[nodiscard]] virtual QString link() const = 0;
  // Puts the link on the clipboard (there is no share sheet here) and answers false: the caller says "copied".
  virtual bool sendLink() = 0;

  virtual void requestCode(ShareDone<QString> done) = 0;
  virtual void waitForRequest(ShareDone<api::PeerInfo> done) = 0;
  // The requester's staff name when its staff proof checks out against `verifying_key`.
  [[nodiscard]] virtual std::optional<QString> requesterStaffName(const QString& verifying_key) const = 0;
  virtual void waitUntilWithdrawn(ShareDone<bool> done) = 0;
  virtual void approve(bool control, bool clipboard, ShareDone<api::ConnectionPath> done) = 0;
  virtual void reject(ShareDone<void> done) = 0;
  virtual void waitForFirstFrame(ShareDone<void> done) = 0;
  virtual void waitUntilEnded(ShareDone<void> done) = 0;
  // May be called more than once; each call also tells the main program to bring its window back.
  virtual void stop(ShareDone<void> done) = 0;

  // The clipboard while sharing: its switch answers the open state that resulted.
  virtual void setClipboard(bool on, ShareDone<bool> done) = 0;
  [[nodiscard]] virtual bool clipboardOpen() const = 0;
  [[nodiscard]] virtual bool clipboardPossible() const = 0;
  [[nodiscard]] virtual bool adminServiceRefuses() const = 0;
  [[nodiscard]] virtual bool adminWindowsReachable() const = 0;

  // The window goes to the tray with `tray_text` once the viewer sees the picture.
  virtual void moveToBackground(const QString& tray_text) = 0;
  // Once in the background, the tray says `tray_text` instead (the language changed).
  virtual void setTrayText(const QString& tray_text) = 0;
  // `changed` hears every change of the clipboard's open state, from the page or from the tray.
  virtual void onClipboardChanged(std::function<void(bool open)> changed) = 0;
  // `requested` runs once, when the user asks the tray to stop this share.
  virtual void onStopRequest(std::function<void()> requested) = 0;
  // The session's file transfer from the approval on, when the session carries files; null otherwise.
  [[nodiscard]] virtual SessionFiles* files() const = 0;

  // Entries of the user's own devices without approval, and updates offered from the viewer's side.
  [[nodiscard]] virtual bool wantsUnlock() const = 0;
  [[nodiscard]] virtual std::optional<QString> unlockEntryId() const = 0;
  virtual void checkUnlock(const QString& asking_device_id, const QString& access_token,
                           ShareDone<api::UnlockOutcome> done) = 0;
  virtual void offerUpdate(const QString& version, ShareDone<void> done) = 0;
  virtual void endForUpdate(ShareDone<void> done) = 0;
  // The version the viewer next orders installed; fails once the session is over.
  virtual void nextUpdateOrder(ShareDone<QString> done) = 0;
};

}  // namespace varno::app
