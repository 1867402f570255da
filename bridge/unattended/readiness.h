#pragma once
// What on this computer still stands in the way of unattended entry, for the set-up screens: whether the display
// manager signs this user in by itself, whether the computer sleeps when idle, and whether the service is there
// and trusts this program. Everything is read afresh on every call.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "varno/platform/local_pipes.h"

namespace varno::unattended {

enum class ReadinessItem : std::uint8_t {
  automaticSignIn,
  diskEncryptionOff,
  startAfterPowerLoss,
  neverSleep,
  windowsHelloOnlyOff,
  serviceInstalled,
  serviceAllowsVarNo,
};

enum class ReadinessState : std::uint8_t { ready, notReady, unknown };

struct ReadinessCheck {
  ReadinessItem item;
  ReadinessState state;
  bool operator==(const ReadinessCheck&) const = default;
};

// Where the probes look: the root of the configuration files and the service's socket.
struct SystemPlaces {
  std::filesystem::path root = "/";
  platform::PipePlaces pipes;
};

[[nodiscard]] SystemPlaces current_system_places();

// Whether the display manager signs this process's user in by itself.
[[nodiscard]] bool signed_in_by_itself(const std::filesystem::path& root);

// In this order: automaticSignIn; startAfterPowerLoss (unknown); neverSleep; serviceInstalled; and when the
// service answered, serviceAllowsVarNo. The items of other systems (disk encryption, a sign-in that allows only
// biometrics) have nothing that stands for them here and are never listed.
[[nodiscard]] std::vector<ReadinessCheck> unattended_readiness(const SystemPlaces& places);

}  // namespace varno::unattended
