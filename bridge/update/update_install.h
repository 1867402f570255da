#pragma once
// Installing a downloaded update: the installer is copied into a private folder, the copy is checked against the
// feed's size, digest and signature and must install a newer version, and then the copy is started the way this
// copy of the program was installed (shown, quietly for this user, or handed to the service for all users).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "install/install_place.h"
#include "update/private_installer.h"
#include "varno/platform/local_pipes.h"

namespace varno::update {

// The numbers cross the call layer.
enum class InstallOutcome : std::uint8_t { started = 0, notGenuine = 1, unreadable = 2, notStarted = 3 };

// How this copy updates itself, as the UI offers it.
enum class UpdateWay : std::uint8_t { installer, download, none };

struct UpdateSettings {
  std::string key;  // the update key: standard base64 of an Ed25519 public key
  install::InstallPaths paths;
  platform::PipePlaces pipes;  // where the service listens
};

// The update key setting, this process's paths and the service's usual socket.
[[nodiscard]] UpdateSettings current_update_settings();

// The installer's parameters, as the installer understands them.
inline constexpr const char* shown_parameters = "/SILENT /SUPPRESSMSGBOXES /NORESTART /RELAUNCH=1 ";
inline constexpr const char* quiet_parameters = "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /RELAUNCH=1 /HIDDEN=1 /CURRENTUSER";

// Checks and starts the installer at `path`. The download is removed once it was copied; the private copy goes
// when it is refused, handed to the service, or when the started installer ends.
// The first half: the private copy, checked and newer; else the outcome.
[[nodiscard]] std::expected<PrivateInstaller, InstallOutcome> prepare_installer(const UpdateSettings& settings,
                                                                              const std::filesystem::path& path,
                                                                              std::uint64_t size,
                                                                              std::string_view sha256,
                                                                              std::string_view ed25519);

// The second half: starts the checked copy the way this copy of the program was installed.
[[nodiscard]] InstallOutcome start_prepared(const UpdateSettings& settings, PrivateInstaller installer, bool quietly);

[[nodiscard]] InstallOutcome install_update(const UpdateSettings& settings, const std::filesystem::path& path,
                                            std::uint64_t size, std::string_view sha256, std::string_view ed25519,
                                            bool quietly);

// Whether an update can be installed with nobody at this computer: a copy for this user always, one for all users
// when the service trusts this program.
[[nodiscard]] bool installs_from_afar(const UpdateSettings& settings);

[[nodiscard]] UpdateWay update_way(const install::InstallPaths& paths);

// Whether the update key can be used at all.
[[nodiscard]] bool updates_can_be_checked(std::string_view key);

}  // namespace varno::update
