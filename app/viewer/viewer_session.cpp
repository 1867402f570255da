#include "viewer/viewer_session.h"

#include <QPointer>

#include <algorithm>
#include <limits>

#include "common/settings/settings_keys.h"
#include "common/settings/stored_setting.h"
#include "sharing/share_failure_text.h"
#include "sharing/share_format.h"
#include "viewer/viewer_tools.h"

namespace varno::app {
namespace {

int clampedInt(std::uint64_t n) { return static_cast<int>(std::min<std::uint64_t>(n, std::numeric_limits<int>::max())); }

}  // namespace

ViewerSession::ViewerSession(std::shared_ptr<JoiningHandle> joining, bool control, bool own_device, QSettings* store,
                             const AlarmMaker& alarms, QObject* parent)
    : QObject(parent),
      joining_(std::move(joining)),
      control_(control),
      own_device_(own_device),
      store_(store),
      size_reporter_([this](QSize size) {
        joining_->setPictureSizeOnScreen(static_cast<std::uint32_t>(size.width()),
                                         static_cast<std::uint32_t>(size.height()));
      }) {
  const api::PeerInfo sharer = joining_->sharer();
  sharer_name_ = QString::fromStdString(sharer.typed_name);
  sharer_os_ = QString::fromStdString(sharer.os);
  if (store_ && read_setting(*store_, keys::viewer_original_size, false).toBool()) {
    original_size_ = true;
    joining_->setPictureSizeOnScreen(0, 0);
  }
  if (store_ && read_setting(*store_, keys::viewer_touchpad_mode, false).toBool()) finger_mode_ = FingerMode::Touchpad;
  followEnd();
  stats_alarm_ = alarms([this] { readStats(); });
  (void)stats_alarm_->start(stats_period);
  tools_ = std::make_unique<SessionTools>(*this, *joining_);
}

ViewerSession::~ViewerSession() {
  if (control_) joining_->setKeyboardActive(false);
  joining_->setPictureSizeOnScreen(0, 0);
}

bool ViewerSession::adminUnreachable() const { return stats_.admin_unreachable && hasAdminWindows(sharer_os_); }

bool ViewerSession::sharerHasKeyboard() const { return app::sharerHasKeyboard(sharer_os_); }

int ViewerSession::frames() const { return clampedInt(stats_.frames_received); }

int ViewerSession::kilobytes() const { return clampedInt(stats_.bytes_received / 1024); }

ViewerSession::Path ViewerSession::path() const {
  switch (stats_.path) {
    case api::ConnectionPath::direct: return Path::Direct;
    case api::ConnectionPath::quicRelay: return Path::QuicRelay;
    case api::ConnectionPath::wssRelay: return Path::WssRelay;
    case api::ConnectionPath::unknown: return Path::Unknown;
  }
  return Path::Unknown;
}

void ViewerSession::followEnd() {
  joining_->waitUntilEnded([self = QPointer(this)](JoinOutcome<void> outcome) {
    if (!self) return;
    api::ShareFailure why = api::ShareFailure::peerLeft;
    if (!outcome) {
      const auto* failure = std::get_if<api::ShareFailure>(&outcome.error());
      why = failure ? *failure : api::ShareFailure::unexpected;
    }
    emit self->ended(failureText(why));
  });
}

void ViewerSession::readStats() {
  const api::VideoStats stats = joining_->videoStats();
  const bool rising = stats.admin_unreachable && !stats_.admin_unreachable && hasAdminWindows(sharer_os_);
  QString update = joining_->updateOffered();
  const bool clipboard = joining_->clipboardOpen();
  if (stats != stats_ || update != update_offered_ || clipboard != clipboard_open_) {
    stats_ = stats;
    update_offered_ = std::move(update);
    clipboard_open_ = clipboard;
    emit statsChanged();
  }
  if (rising) emit adminNotice(qtTrId(stats.add_on_refuses ? "viewerAddOnRefusesBuild" : "viewerNoAddOn"));
}

void ViewerSession::setOriginalSize(bool on) {
  if (on) joining_->setPictureSizeOnScreen(0, 0);
  if (on != original_size_) {
    original_size_ = on;
    emit originalSizeChanged();
  }
  if (store_) write_setting(*store_, keys::viewer_original_size, on);
}

void ViewerSession::chooseFingerMode(FingerMode mode) {
  if (mode == finger_mode_) return;
  finger_mode_ = mode;
  emit fingerModeChanged();
  if (store_) write_setting(*store_, keys::viewer_touchpad_mode, mode == FingerMode::Touchpad);
}

void ViewerSession::pictureLaidOut(QSizeF offered, double device_pixel_ratio) {
  size_reporter_.laidOut(offered, device_pixel_ratio);
}

void ViewerSession::stopReportingSize() { size_reporter_.forget(); }

void ViewerSession::cameOnShow() {
  if (original_size_) joining_->setPictureSizeOnScreen(0, 0);
}

void ViewerSession::setKeyboardActive(bool on) {
  if (control_) joining_->setKeyboardActive(on);
}

}  // namespace varno::app
