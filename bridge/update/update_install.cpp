#include "update/update_install.h"

#include <sstream>
#include <vector>

#include "host/service_pipe.h"
#include "update/installer_check.h"
#include "varno/platform/program_start.h"
#include "wire/version.h"

namespace varno::update {
namespace {

using install::InstallPlace;

std::vector<std::string> words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool start_installer(PrivateInstaller& installer, InstallPlace place) {
  if (place != InstallPlace::all_users && place != InstallPlace::per_user) return false;
  platform::DetachedStart start{.argv = {installer.path().string()}, .remove_when_done = installer.folder()};
  for (auto& w : words(shown_parameters)) start.argv.push_back(std::move(w));
  start.argv.push_back(place == InstallPlace::all_users ? "/ALLUSERS" : "/CURRENTUSER");
  if (!platform::start_detached(start)) return false;
  installer.hand_over();
  return true;
}

bool start_installer_quietly(PrivateInstaller& installer, InstallPlace place, const platform::PipePlaces& pipes) {
  if (place == InstallPlace::all_users) return host::install_update_through_service(pipes, installer.path());
  if (place != InstallPlace::per_user) return false;
  platform::DetachedStart start{.argv = {installer.path().string()}, .quiet = true,
                                .remove_when_done = installer.folder()};
  for (auto& w : words(quiet_parameters)) start.argv.push_back(std::move(w));
  if (!platform::start_detached(start)) return false;
  installer.hand_over();
  return true;
}

}  // namespace

UpdateSettings current_update_settings() {
  return {update_key_setting(), install::current_install_paths(), platform::default_pipe_places()};
}

std::expected<PrivateInstaller, InstallOutcome> prepare_installer(const UpdateSettings& settings,
                                                                const std::filesystem::path& path, std::uint64_t size,
                                                                std::string_view sha256, std::string_view ed25519) {
  if (!updates_can_be_checked(settings.key)) return std::unexpected(InstallOutcome::notGenuine);
  auto copy = PrivateInstaller::copy_from(path);
  if (!copy) return std::unexpected(InstallOutcome::unreadable);
  remove_download(path);
  const auto checked = check_installer(settings.key, copy->path(), size, sha256, ed25519);
  if (checked.check == InstallerCheck::unreadable) return std::unexpected(InstallOutcome::unreadable);
  if (checked.check != InstallerCheck::ok) return std::unexpected(InstallOutcome::notGenuine);
  const auto version = installer_version(checked.bytes);
  if (!version || !version_is_newer(*version, program_version)) return std::unexpected(InstallOutcome::notGenuine);
  return std::move(*copy);
}

InstallOutcome start_prepared(const UpdateSettings& settings, PrivateInstaller installer, bool quietly) {
  const InstallPlace place = install::install_location(settings.paths);
  const bool started =
      quietly ? start_installer_quietly(installer, place, settings.pipes) : start_installer(installer, place);
  return started ? InstallOutcome::started : InstallOutcome::notStarted;
}

InstallOutcome install_update(const UpdateSettings& settings, const std::filesystem::path& path, std::uint64_t size,
                              std::string_view sha256, std::string_view ed25519, bool quietly) {
  auto prepared = prepare_installer(settings, path, size, sha256, ed25519);
  if (!prepared) return prepared.error();
  return start_prepared(settings, std::move(*prepared), quietly);
}

bool installs_from_afar(const UpdateSettings& settings) {
  switch (install::install_location(settings.paths)) {
    case InstallPlace::per_user:
      return true;
    case InstallPlace::all_users:
      return host::ask_service_trust(settings.pipes) == 2;
    default:
      return false;
  }
}

UpdateWay update_way(const install::InstallPaths& paths) {
  switch (install::install_location(paths)) {
    case InstallPlace::all_users:
    case InstallPlace::per_user:
      return UpdateWay::installer;
    case InstallPlace::quick_folder:
      return UpdateWay::download;
    default:
      return UpdateWay::none;
  }
}

bool updates_can_be_checked(std::string_view key) {
  return check_installer(key, {}, 0, {}, {}).check != InstallerCheck::bad_key;
}

}  // namespace varno::update
