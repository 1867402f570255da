// Updating this copy of the program, as API functions. The check reads and hashes a whole installer and the
// starts wait for programs, so that work runs on the blocking pool, never on a runtime thread.
#include <openssl/crypto.h>

#include "api_bodies.h"
#include "async/blocking.h"
#include "update/installer_check.h"
#include "update/update_install.h"

namespace varno::api {
namespace {

// Made outside the coroutine (core/async/README.md).
auto install_job(std::string path, std::uint64_t size, std::string sha256, std::string ed25519, bool quietly) {
  return [path = std::move(path), size, sha256 = std::move(sha256), ed25519 = std::move(ed25519),
          quietly]() noexcept {
    update::InstallOutcome outcome = update::InstallOutcome::unreadable;
    try {
      outcome = update::install_update(update::current_update_settings(), path, size, sha256, ed25519, quietly);
    } catch (...) {
    }
    // The pool's threads outlive the crypto library's clean-up at exit: give back what the check kept here.
    OPENSSL_thread_stop();
    return outcome;
  };
}

}  // namespace

boost::asio::awaitable<InstallOutcome> install_windows_update(std::string path, std::uint64_t size, std::string sha256,
                                                              std::string ed25519, bool quietly) {
  const auto outcome = co_await async::run_blocking(
      install_job(std::move(path), size, std::move(sha256), std::move(ed25519), quietly));
  co_return static_cast<InstallOutcome>(outcome);
}

boost::asio::awaitable<bool> windows_installs_from_afar() {
  co_return co_await async::run_blocking([]() noexcept {
    try {
      return update::installs_from_afar(update::current_update_settings());
    } catch (...) {
      return false;
    }
  });
}

WindowsUpdate windows_update() {
  return static_cast<WindowsUpdate>(update::update_way(install::current_install_paths()));
}

bool updates_can_be_checked() { return update::updates_can_be_checked(update::update_key_setting()); }

static_assert(static_cast<int>(update::InstallOutcome::notStarted) == static_cast<int>(InstallOutcome::notStarted));
static_assert(static_cast<int>(update::UpdateWay::none) == static_cast<int>(WindowsUpdate::none));

}  // namespace varno::api
