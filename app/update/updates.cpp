#include "update/updates.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace varno::app {

QString updateNote(std::optional<UpdateFailure> failure, std::optional<double> progress, bool installing) {
  if (failure) {
    switch (*failure) {
      case UpdateFailure::download: return qtTrId("updateFailedDownload");
      case UpdateFailure::notGenuine: return qtTrId("updateNotGenuine");
      case UpdateFailure::notStarted: return qtTrId("updateNotStarted");
    }
  }
  if (progress) return qtTrId("updateDownloading").arg(static_cast<int>(std::round(*progress * 100)));
  if (installing) return qtTrId("updateInstalling");
  return {};
}

Updates::Updates(QString appVersion, UpdateSystem& system, UpdateWeb& web, AlarmMaker alarms, QObject* parent)
    : QObject(parent), app_version_(std::move(appVersion)), system_(system), web_(web), alarms_(std::move(alarms)) {}

Updates::~Updates() = default;

void Updates::start() {
  way_ = system_.way();
  if (way_ == UpdateWay::none) return;
  check();
  periodic_ = alarms_([this] { check(); });
  (void)periodic_->start(update_check_period);
}

void Updates::check() {
  if (progress_) return;
  web_.readFeed([self = QPointer(this)](FeedRead read) {
    if (self) self->feedRead(std::move(read));
  });
}

void Updates::feedRead(FeedRead read) {
  // An install that began while the feed was read keeps the offer it is installing.
  if (!read.answered || progress_) return;
  std::optional<UpdateOffer> entry;
  if (read.feed) entry = offerFromFeed(*read.feed, way_);
  const bool isNew = entry && isNewerVersion(entry->version, app_version_);
  if (isNew && offer_ && offer_->version == entry->version) return;
  if (!isNew && !offer_) return;
  offer_ = isNew ? entry : std::nullopt;
  closed_ = false;
  started_ = false;
  failure_.reset();
  emit changed();
}

void Updates::install() {
  if (!offer_ || progress_) return;
  progress_ = 0.0;
  failure_.reset();
  emit changed();
  if (way_ == UpdateWay::downloadPage) {
    system_.openDownloadPage();
    return installed(std::nullopt);
  }
  if (way_ != UpdateWay::windowsInstaller) return installed(UpdateFailure::notStarted);
  const UpdateOffer offer = *offer_;
  web_.download(
      offer,
      [self = QPointer(this)](double share) {
        if (!self || !self->progress_) return;
        self->progress_ = std::clamp(share, 0.0, 1.0);
        emit self->changed();
      },
      [self = QPointer(this), offer](std::expected<DownloadedInstaller, UpdateFailure> downloaded) {
        if (!self) {
          if (downloaded) removeDownload(*downloaded);
          return;
        }
        if (!downloaded) return self->installed(downloaded.error());
        self->system_.runInstaller(downloaded->path, offer, false,
                                   [self, installer = *downloaded](std::optional<UpdateFailure> failure) {
                                     removeDownload(installer);
                                     if (self) self->installed(failure);
                                   });
      });
}

void Updates::installed(std::optional<UpdateFailure> failure) {
  progress_.reset();
  failure_ = failure;
  started_ = !failure;
  emit changed();
}

void Updates::close() {
  if (closed_) return;
  closed_ = true;
  emit changed();
}

void Updates::installsFromAfar(std::move_only_function<void(bool)> done) {
  if (!offer_ || way_ != UpdateWay::windowsInstaller) return done(false);
  system_.installsFromAfar(std::move(done));
}

void Updates::prepareFromAfar(const QString& version,
                              std::move_only_function<void(std::expected<PreparedUpdate, UpdateFailure>)> done) {
  if (!offer_ || offer_->version != version || progress_ || way_ != UpdateWay::windowsInstaller)
    return done(std::unexpected(UpdateFailure::notStarted));
  const UpdateOffer offer = *offer_;
  web_.download(offer, [](double) {},
                [offer, done = std::move(done)](std::expected<DownloadedInstaller, UpdateFailure> downloaded) mutable {
                  if (!downloaded) return done(std::unexpected(downloaded.error()));
                  done(PreparedUpdate{.installer = *downloaded, .offer = offer});
                });
}

void Updates::installFromAfar(PreparedUpdate prepared,
                              std::move_only_function<void(std::optional<UpdateFailure>)> done) {
  if (way_ != UpdateWay::windowsInstaller) {
    removeDownload(prepared.installer);
    return done(UpdateFailure::notStarted);
  }
  const DownloadedInstaller installer = prepared.installer;
  system_.runInstaller(installer.path, prepared.offer, true,
                       [installer, done = std::move(done)](std::optional<UpdateFailure> failure) mutable {
                         removeDownload(installer);
                         done(failure);
                       });
}

}  // namespace varno::app
