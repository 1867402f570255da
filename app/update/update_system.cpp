#include "update/update_system.h"

#include <QDesktopServices>
#include <QUrl>

#include "api_client.h"

namespace varno::app {

UpdateWay CoreUpdateSystem::way() {
  const auto update = windowsUpdate();
  if (!update || *update == api::WindowsUpdate::none) return UpdateWay::none;
  if (*update == api::WindowsUpdate::download) return UpdateWay::downloadPage;
  return updatesCanBeChecked().value_or(false) ? UpdateWay::windowsInstaller : UpdateWay::downloadPage;
}

void CoreUpdateSystem::runInstaller(const QString& path, const UpdateOffer& offer, bool quietly,
                                    std::move_only_function<void(std::optional<UpdateFailure>)> done) {
  installWindowsUpdate(path.toStdString(), offer.bytes, offer.sha256.toStdString(), offer.ed25519.toStdString(),
                       quietly, [done = std::move(done)](Outcome<api::InstallOutcome, NoFailure> outcome) mutable {
                         if (!outcome) return done(UpdateFailure::notStarted);
                         switch (*outcome) {
                           case api::InstallOutcome::started: return done(std::nullopt);
                           case api::InstallOutcome::notGenuine: return done(UpdateFailure::notGenuine);
                           case api::InstallOutcome::unreadable: return done(UpdateFailure::download);
                           case api::InstallOutcome::notStarted: return done(UpdateFailure::notStarted);
                         }
                         done(UpdateFailure::notStarted);
                       });
}

void CoreUpdateSystem::installsFromAfar(std::move_only_function<void(bool)> done) {
  windowsInstallsFromAfar(
      [done = std::move(done)](Outcome<bool, NoFailure> answer) mutable { done(answer.value_or(false)); });
}

void CoreUpdateSystem::openDownloadPage() { QDesktopServices::openUrl(QUrl(download_page_)); }

}  // namespace varno::app
