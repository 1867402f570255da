#pragma once
// The objects the whole process shares: the keyboard capture for the remote picture and the facts of this
// installation. init_app makes them before the UI calls anything else (a test that drives the API without the
// UI's start-up makes them at its first use); they last as long as the process, because the call layer's
// threads may still use them while the process's static objects are destroyed.
#include "install/install_facts.h"
#include "keyboard_hook/keyboard_hook.h"

namespace varno::api {

struct AppObjects {
  keyboard_hook::KeyboardHook keyboard;
  install::InstallFacts install_facts;
};

AppObjects& app_objects();

}  // namespace varno::api
