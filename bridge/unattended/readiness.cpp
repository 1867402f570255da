#include "unattended/readiness.h"

#include "host/service_pipe.h"
#include "varno/platform/system_settings.h"

namespace varno::unattended {

SystemPlaces current_system_places() { return {"/", platform::default_pipe_places()}; }

bool signed_in_by_itself(const std::filesystem::path& root) {
  const auto user = platform::current_user_name();
  return user && platform::automatic_sign_in_configured(root, *user);
}

std::vector<ReadinessCheck> unattended_readiness(const SystemPlaces& places) {
  using enum ReadinessItem;
  using enum ReadinessState;
  std::vector<ReadinessCheck> checks;
  const bool by_itself = signed_in_by_itself(places.root);
  checks.push_back({automaticSignIn, by_itself ? ready : notReady});
  checks.push_back({startAfterPowerLoss, unknown});
  switch (platform::idle_sleep(places.root)) {
    case platform::IdleSleep::never:
      checks.push_back({neverSleep, ready});
      break;
    case platform::IdleSleep::sleeps:
      checks.push_back({neverSleep, notReady});
      break;
    case platform::IdleSleep::unknown:
      checks.push_back({neverSleep, unknown});
      break;
  }
  const int trust = host::ask_service_trust(places.pipes);
  if (trust == 0) {
    checks.push_back({serviceInstalled, notReady});
  } else {
    checks.push_back({serviceInstalled, ready});
    checks.push_back({serviceAllowsVarNo, trust == 2 ? ready : notReady});
  }
  return checks;
}

}  // namespace varno::unattended
