#include "daemon/program.h"

#include "daemon/secure_attention.h"
#include "daemon/service_mode.h"
#include "daemon/unit_install.h"
#include "helper/helper_main.h"

namespace varno::service::inline daemon {

std::optional<Mode> parse_arguments(const std::vector<std::string>& a) {
  if (a.empty()) return mode::Service{};
  if (a.size() == 1 && a[0] == "--install") return mode::Install{};
  if (a.size() == 1 && a[0] == "--uninstall") return mode::Uninstall{};
  if (a.size() == 1 && a[0] == ctrl_alt_del_argument) return mode::CtrlAltDel{};
  if (a.size() == 2 && a[0] == "--helper") return mode::Helper{a[1], std::nullopt};
  if (a.size() == 4 && a[0] == "--helper" && a[2] == "--user") return mode::Helper{a[1], a[3]};
  return std::nullopt;
}

int run_program(const std::vector<std::string>& arguments) {
  const auto m = parse_arguments(arguments);
  if (!m) return 1;
  if (std::holds_alternative<mode::Service>(*m)) return run_service(default_settings());
  if (std::holds_alternative<mode::Install>(*m)) return install_service(default_settings(), run_systemctl);
  if (std::holds_alternative<mode::Uninstall>(*m)) return uninstall_service(default_settings(), run_systemctl);
  if (std::holds_alternative<mode::CtrlAltDel>(*m)) return press_keys_on_display() ? 0 : 1;
  const auto& helper = std::get<mode::Helper>(*m);
  const std::optional<std::string_view> user = helper.user ? std::optional<std::string_view>(*helper.user) : std::nullopt;
  return helper_main(helper.token, user, helper_setup_from_environment()) ? 0 : 1;
}

}  // namespace varno::service::daemon
