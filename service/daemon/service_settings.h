#pragma once
// Where the service keeps its files and whom it trusts. Every system path hangs below one root ("" on a real
// machine) so that tests run the service in a folder of their own.
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace varno::service::inline daemon {

using ReleaseKey = std::array<std::uint8_t, 32>;

// The release key the service trusts unless told otherwise, as standard base64: the public half of the key that
// signs the main program and the installers of release builds.
inline constexpr const char* default_release_key = "9UiBPhR5ba2LFBxs/1K2zIrRbryTBRh2+ngUf6YLhvs=";

struct ServiceSettings {
  std::string root;            // prefix of every system path below
  std::string program;         // this program's own path (the helper is started from it)
  std::string programs_root;   // installations must lie strictly inside it
  ReleaseKey release_key{};
  std::size_t max_connections = 32;                  // requests served at once, and caller checks running at once
  std::size_t max_connections_per_user = 8;          // of those, held by one user other than root
  std::size_t connections_kept_for_root = 4;         // of those, never held by users other than root
  std::chrono::milliseconds read_deadline{30'000};   // for each request's header
  std::chrono::milliseconds installer_deadline{600'000};  // for a whole installer
  std::chrono::milliseconds check_time_limit{60'000};     // for the caller check of one connection
  std::size_t max_helpers = 64;                      // running helpers the service keeps track of

  std::string socket_path() const { return root + "/run/varno/service"; }
  std::string unit_path() const { return root + "/etc/systemd/system/VarNoService.service"; }
  std::string policy_folder() const { return root + "/etc/varno/policy"; }
  std::string saved_folder() const { return root + "/var/lib/varno"; }
  // polkit's description of the owner check's action.
  std::string owner_action_path() const;
  // The folder of this program; empty when it has none.
  std::string service_dir() const;
};

// The real machine's settings: the root from VARNO_SERVICE_ROOT (empty when unset), this program from
// /proc/self/exe, programs under <root>/opt, the built-in release key.
[[nodiscard]] ServiceSettings default_settings();

// A 32-byte key from standard padded base64; false when the text is not one.
[[nodiscard]] bool parse_release_key(const std::string& text, ReleaseKey& key);

}  // namespace varno::service::daemon
