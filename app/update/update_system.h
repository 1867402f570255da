#pragma once
// What updating needs of the core and the desktop: how this install is updated, the core's check and start of
// an installer, whether it can install with nobody at this computer, and the download page in the browser.
#include <QString>

#include <functional>
#include <optional>

#include "update/update_offer.h"

namespace varno::app {

class UpdateSystem {
 public:
  virtual ~UpdateSystem() = default;
  [[nodiscard]] virtual UpdateWay way() = 0;
  // The core checks size, digest and signature and starts the installer; none when it started.
  virtual void runInstaller(const QString& path, const UpdateOffer& offer, bool quietly,
                            std::move_only_function<void(std::optional<UpdateFailure>)> done) = 0;
  virtual void installsFromAfar(std::move_only_function<void(bool)> done) = 0;
  virtual void openDownloadPage() = 0;
};

// The core through the call layer, and the system browser.
class CoreUpdateSystem : public UpdateSystem {
 public:
  explicit CoreUpdateSystem(QString downloadPage) : download_page_(std::move(downloadPage)) {}
  [[nodiscard]] UpdateWay way() override;
  void runInstaller(const QString& path, const UpdateOffer& offer, bool quietly,
                    std::move_only_function<void(std::optional<UpdateFailure>)> done) override;
  void installsFromAfar(std::move_only_function<void(bool)> done) override;
  void openDownloadPage() override;

 private:
  QString download_page_;
};

}  // namespace varno::app
