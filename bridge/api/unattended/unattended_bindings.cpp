// What unattended entry needs of this computer, as API functions: the readiness probe and its settings pages,
// the owner check, start at sign-in and the lock after an automatic sign-in.
#include "api_bodies.h"
#include "calllayer/call_handler.h"
#include "system/sign_in_lock.h"
#include "system/start_at_sign_in.h"
#include "unattended/readiness.h"
#include "unattended/readiness_settings.h"
#include "unattended/unattended_store.h"
#include "varno/platform/autostart.h"
#include "varno/platform/owner_check.h"

namespace varno::api {

bool unattended_available() { return true; }

std::vector<ReadinessCheck> unattended_readiness() {
  std::vector<ReadinessCheck> checks;
  for (const auto& c : unattended::unattended_readiness(unattended::current_system_places())) {
    checks.push_back({static_cast<ReadinessItem>(c.item), static_cast<ReadinessState>(c.state)});
  }
  return checks;
}

bool open_readiness_settings(ReadinessItem item) {
  return unattended::open_readiness_settings(static_cast<unattended::ReadinessItem>(item));
}

// polkit asks the user for their password through the desktop's agent; the question's text is the action's own,
// in the user's language, from the policy file installed with the service, so the reason passed here is not shown.
// The question holds a worker for as long as the user takes, so quitting withdraws it: polkit closes the dialog.
WindowsHelloOutcome confirm_owner_with_windows_hello(std::string) {
  platform::OwnerQuestion question;
  const calllayer::ShutDownWaitEnder withdraw_when_quitting([&question] { question.withdraw(); });
  switch (question.ask(platform::owner_action, platform::owner_check_bus())) {
    case platform::OwnerCheck::passed: return WindowsHelloOutcome::passed;
    case platform::OwnerCheck::failed: return WindowsHelloOutcome::failed;
    case platform::OwnerCheck::notSetUp: return WindowsHelloOutcome::notSetUp;
  }
  return WindowsHelloOutcome::failed;
}

bool start_at_sign_in_on_windows(bool on) {
  return system::start_at_sign_in(on, platform::autostart_folder(), platform::own_program_path());
}

WindowsLockOutcome lock_after_automatic_sign_in_on_windows() {
  const auto outcome = system::lock_after_automatic_sign_in(system::own_arguments(), system::system_sign_in_lock([] {
    return unattended::process_unattended_store().state() == unattended::UnattendedState::on;
  }));
  return static_cast<WindowsLockOutcome>(outcome);
}

static_assert(static_cast<int>(system::LockOutcome::failed) == static_cast<int>(WindowsLockOutcome::failed));
static_assert(static_cast<int>(unattended::ReadinessItem::serviceAllowsVarNo) ==
              static_cast<int>(ReadinessItem::serviceAllowsVarNo));
static_assert(static_cast<int>(unattended::ReadinessState::unknown) == static_cast<int>(ReadinessState::unknown));

}  // namespace varno::api
