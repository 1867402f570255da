#include "sharing/core_sharing.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>

#include "files/core_file_link.h"
#include "sharing/core_outcome.h"

namespace varno::app {
namespace {

// The call layer's completion for a facade caller: a panic becomes an unexpected failure.
template <class T>
Done<T, api::ShareFailure> forwardShare(ShareDone<T> done) {
  return [done = std::move(done)](Outcome<T, api::ShareFailure> outcome) mutable {
    done(shareOutcome<T>(std::move(outcome)));
  };
}

}  // namespace

std::shared_ptr<CoreSharing> CoreSharing::make(ShareHandleImpl handle, SharingBar& bar, const ShareClock& clock,
                                               QString verifying_key, DeviceFiles& device) {
  std::shared_ptr<CoreSharing> sharing(new CoreSharing(std::move(handle), bar, std::move(verifying_key), device));
  if (const auto left = valueOr(sharing->handle_.secondsLeft(), std::optional<std::uint32_t>{}))
    sharing->expiry_ = clock.now() + std::chrono::seconds(*left);
  std::weak_ptr<CoreSharing> weak = sharing;
  bar.setStopAction([weak] {
    if (auto self = weak.lock()) self->stop_requested();
  });
  return sharing;
}

CoreSharing::CoreSharing(ShareHandleImpl handle, SharingBar& bar, QString verifying_key, DeviceFiles& device)
    : handle_(std::move(handle)), bar_(bar), verifying_key_(std::move(verifying_key)), device_(device) {}

QString CoreSharing::link() const { return QString::fromStdString(valueOr(handle_.link(), std::string())); }

bool CoreSharing::sendLink() {
  QGuiApplication::clipboard()->setText(link());
  return false;
}

void CoreSharing::requestCode(ShareDone<QString> done) {
  handle_.requestCode(forwardShare<std::string>([done = std::move(done)](ShareOutcome<std::string> code) mutable {
    if (!code) return done(std::unexpected(code.error()));
    done(QString::fromStdString(*code));
  }));
}

void CoreSharing::waitForRequest(ShareDone<api::PeerInfo> done) {
  handle_.waitForRequest(forwardShare(std::move(done)));
}

std::optional<QString> CoreSharing::requesterStaffName(const QString& verifying_key) const {
  const auto name = valueOr(handle_.requesterStaffName(verifying_key.toStdString()), std::optional<std::string>{});
  if (!name) return std::nullopt;
  return QString::fromStdString(*name);
}

void CoreSharing::waitUntilWithdrawn(ShareDone<bool> done) {
  handle_.waitUntilWithdrawn(forwardShare(std::move(done)));
}

void CoreSharing::approve(bool control, bool clipboard, ShareDone<api::ConnectionPath> done) {
  handle_.approve(control, clipboard,
                  forwardShare<api::ConnectionPath>([self = shared_from_this(), done = std::move(done)](
                                                   ShareOutcome<api::ConnectionPath> path) mutable {
                    if (path) {
                      self->set_clipboard_open(valueOr(self->handle_.clipboardOpen(), false));
                      std::weak_ptr<CoreSharing> weak = self;
                      self->bar_.setClipboardAction([weak] {
                        auto sharing = weak.lock();
                        if (!sharing) return;
                        sharing->setClipboard(!sharing->clipboard_open_, [](ShareOutcome<bool>) {});
                      });
                      self->start_files();
                    }
                    done(std::move(path));
                  }));
}

void CoreSharing::reject(ShareDone<void> done) { handle_.reject(forwardShare(std::move(done))); }

void CoreSharing::waitForFirstFrame(ShareDone<void> done) { handle_.waitForFirstFrame(forwardShare(std::move(done))); }

void CoreSharing::waitUntilEnded(ShareDone<void> done) { handle_.waitUntilEnded(forwardShare(std::move(done))); }

void CoreSharing::stop(ShareDone<void> done) {
  bar_.clearActions();
  // The window comes back whether or not the stop worked, and before a failure is passed on.
  handle_.stop(
      forwardShare<void>([self = shared_from_this(), done = std::move(done)](ShareOutcome<void> stopped) mutable {
        self->bar_.hide();
        done(stopped);
      }));
}

void CoreSharing::setClipboard(bool on, ShareDone<bool> done) {
  handle_.setClipboard(on, forwardShare<bool>([self = shared_from_this(), done = std::move(done)](
                                             ShareOutcome<bool> open) mutable {
    if (open) {
      self->set_clipboard_open(*open);
      self->bar_.showClipboard(*open, self->clipboardPossible());
    }
    done(open);
  }));
}

bool CoreSharing::clipboardPossible() const { return valueOr(handle_.clipboardPossible(), false); }

bool CoreSharing::adminServiceRefuses() const { return valueOr(handle_.adminServiceRefuses(), false); }

bool CoreSharing::adminWindowsReachable() const { return valueOr(handle_.adminWindowsReachable(), true); }

void CoreSharing::moveToBackground(const QString& tray_text) {
  bar_.show(tray_text);
  bar_.showClipboard(clipboard_open_, clipboardPossible());
  bar_.showFiles(files_ && files_->isOpen());
  in_background_ = true;
}

void CoreSharing::setTrayText(const QString& tray_text) {
  if (in_background_) bar_.setTrayText(tray_text);
}

bool CoreSharing::wantsUnlock() const { return valueOr(handle_.wantsUnlock(), false); }

std::optional<QString> CoreSharing::unlockEntryId() const {
  const auto id = valueOr(handle_.unlockEntryId(), std::optional<std::string>{});
  if (!id) return std::nullopt;
  return QString::fromStdString(*id);
}

void CoreSharing::checkUnlock(const QString& asking_device_id, const QString& access_token,
                              ShareDone<api::UnlockOutcome> done) {
  handle_.checkUnlock(verifying_key_.toStdString(), access_token.toStdString(), asking_device_id.toStdString(),
                      forwardShare(std::move(done)));
}

void CoreSharing::offerUpdate(const QString& version, ShareDone<void> done) {
  handle_.offerUpdate(version.toStdString(), forwardShare(std::move(done)));
}

void CoreSharing::endForUpdate(ShareDone<void> done) { handle_.endForUpdate(forwardShare(std::move(done))); }

void CoreSharing::nextUpdateOrder(ShareDone<QString> done) {
  handle_.nextUpdateOrder(forwardShare<std::string>([done = std::move(done)](ShareOutcome<std::string> order) mutable {
    if (!order) return done(std::unexpected(order.error()));
    done(QString::fromStdString(*order));
  }));
}

void CoreSharing::set_clipboard_open(bool open) {
  if (open == clipboard_open_) return;
  clipboard_open_ = open;
  if (clipboard_changed_) clipboard_changed_(open);
}

void CoreSharing::start_files() {
  auto handle = valueOr<std::optional<FileHandleImpl>>(handle_.files(), std::nullopt);
  if (!handle) return;
  files_ = std::make_unique<SessionFiles>(std::make_unique<CoreFileLink>(std::move(*handle)), device_);
  QQmlEngine::setObjectOwnership(files_.get(), QQmlEngine::CppOwnership);
  // An offer from the viewer brings the window out of the tray, where its card waits for an answer.
  files_->onOffer([&bar = bar_] { bar.bringToFront(); });
  std::weak_ptr<CoreSharing> weak = shared_from_this();
  bar_.setSendFilesAction([weak] {
    if (auto self = weak.lock()) self->send_from_tray();
  });
  files_->follow();
}

void CoreSharing::send_from_tray() {
  if (!in_background_ || !files_) return;
  bar_.bringToFront();
  // A problem reaches the share flow, which shows it, as the files' own `told`.
  files_->pickAndOffer();
}

void CoreSharing::stop_requested() {
  if (stop_request_done_) return;
  stop_request_done_ = true;
  if (stop_requested_) stop_requested_();
}

}  // namespace varno::app
