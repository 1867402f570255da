#pragma once
// The service's answers to its socket's requests: starting capture helpers in the caller's session, pressing
// Ctrl+Alt+Del for a helper it started, telling a caller whether it is trusted, installing an update; and the
// relaunch of the main program after an update, once at each start.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "daemon/caller_check.h"
#include "daemon/helper_list.h"
#include "daemon/running_checks.h"
#include "daemon/service_requests.h"
#include "daemon/service_settings.h"
#include "daemon/sessions.h"

namespace varno::service::inline daemon {

struct ServiceSetup {
  ServiceSettings settings;
  std::shared_ptr<Sessions> sessions;
  std::function<bool(const SessionInfo&)> press_ctrl_alt_del;
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
  CallerCheck check = caller_is_trusted;
};

// Beside the service program.
inline constexpr std::string_view pending_update_folder = "pending-update";
inline constexpr std::string_view installer_name = "VarNo-Setup";
inline constexpr std::string_view relaunch_name = "relaunch";
inline constexpr std::string_view installer_description = "VarNo Setup";
inline constexpr std::chrono::seconds relaunch_freshness{900};

class Service {
 public:
  explicit Service(ServiceSetup setup)
      : setup_(std::move(setup)), helpers_(setup_.settings.max_helpers), checks_(setup_.settings, setup_.check) {}

  // Reads one request from the caller's connection, a process of `user`, and carries it out; the status byte.
  [[nodiscard]] std::uint8_t handle_request(SocketRequestStream& in, const Caller& caller, uid_t user);
  // Requests waiting for a caller check are refused at once, and later ones too: the service is stopping.
  void stop_checks() { checks_.stop(); }

  [[nodiscard]] std::uint8_t start_helper(const Caller& caller, const std::string& token);
  [[nodiscard]] std::uint8_t send_sas_for_helper(const Caller& caller);
  [[nodiscard]] std::uint8_t install_update(SocketRequestStream& in, std::uint32_t size, const Caller& caller);
  // True when the main program was started again.
  [[nodiscard]] bool relaunch_after_update();

  HelperList& helpers() { return helpers_; }
  const ServiceSettings& settings() const { return setup_.settings; }
  Sessions& sessions() { return *setup_.sessions; }

 private:
  ServiceSetup setup_;
  HelperList helpers_;
  RunningChecks checks_;
  std::mutex install_lock_;
};

}  // namespace varno::service::daemon
