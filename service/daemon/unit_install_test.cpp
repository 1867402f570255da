// Installing and removing the unit with the Ctrl+Alt+Del policy, below a test root.
#include "daemon/unit_install.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "daemon/policy_store.h"
#include "daemon/testing/service_test_support.h"

namespace varno::service {
namespace {

using test_support::TempRoot;
using Calls = std::vector<std::vector<std::string>>;

struct Machine {
  TempRoot root;
  ServiceSettings settings = [&] {
    ServiceSettings s;
    s.root = root.path();
    s.program = root.path() + "/opt/varno/varno_service";
    return s;
  }();
  Calls calls;
  bool systemctl_works = true;
  Systemctl systemctl = [this](const std::vector<std::string>& a) {
    calls.push_back(a);
    return systemctl_works;
  };
  std::optional<std::uint32_t> policy() const { return read_policy_dword(settings.policy_folder(), sas_policy_name); }
  std::optional<std::uint32_t> saved() const { return read_policy_dword(settings.saved_folder(), saved_sas_policy_name); }
  bool unit() const { return std::filesystem::exists(settings.unit_path()); }
  std::string owner_action() const {
    std::ifstream in(settings.owner_action_path());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// The owner check's action as polkit reads it: the main program's own id, asked of the active user alone, with
// their own password each time.
TEST(UnitInstall, TheOwnerCheckActionAsksTheActiveUserForTheirOwnPassword) {
  const std::string text = owner_action_text();
  EXPECT_NE(text.find("<action id=\"example.varno.allow-unattended\">"), std::string::npos);
  EXPECT_NE(text.find("<allow_active>auth_self</allow_active>"), std::string::npos);
  EXPECT_NE(text.find("<allow_any>no</allow_any>"), std::string::npos);
  EXPECT_NE(text.find("<allow_inactive>no</allow_inactive>"), std::string::npos);
  EXPECT_EQ(text.find("auth_self_keep"), std::string::npos);
}

TEST(UnitInstall, PolicyIsSetOnInstallAndPutBackOnUninstall) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> before;
    std::uint32_t installed;
  };
  for (const auto& c : {Case{"no policy", std::nullopt, 1}, Case{"policy 2", 2, 3}, Case{"policy 1", 1, 1}}) {
    SCOPED_TRACE(c.name);
    Machine m;
    if (c.before) ASSERT_TRUE(write_policy_dword(m.settings.policy_folder(), sas_policy_name, *c.before));
    EXPECT_EQ(install_service(m.settings, m.systemctl), 0);
    EXPECT_TRUE(m.unit());
    EXPECT_EQ(m.owner_action(), owner_action_text());
    EXPECT_EQ(m.policy(), c.installed);
    EXPECT_EQ(m.saved(), c.before);
    EXPECT_EQ(m.calls, (Calls{{"daemon-reload"}, {"enable", "--now", unit_name}}));

    // A second install changes nothing of the service.
    EXPECT_EQ(install_service(m.settings, m.systemctl), 1);
    EXPECT_EQ(m.policy(), c.installed);
    EXPECT_EQ(m.saved(), c.before);
    EXPECT_EQ(m.owner_action(), owner_action_text());

    EXPECT_EQ(uninstall_service(m.settings, m.systemctl), 0);
    EXPECT_FALSE(m.unit());
    EXPECT_FALSE(std::filesystem::exists(m.settings.owner_action_path()));
    EXPECT_EQ(m.policy(), c.before);
    EXPECT_EQ(m.saved(), std::nullopt);
  }
}

// A service installed by a version without the owner check: installing again leaves the service as it is and
// gives polkit the action, which the owner check cannot do without.
TEST(UnitInstall, InstallingOverAnInstalledServiceStillGivesPolkitTheAction) {
  Machine m;
  test_support::write_file(m.settings.unit_path(), *unit_text(m.settings.program));
  ASSERT_TRUE(write_policy_dword(m.settings.policy_folder(), sas_policy_name, 1));
  EXPECT_EQ(install_service(m.settings, m.systemctl), 1);
  EXPECT_EQ(m.owner_action(), owner_action_text());
  EXPECT_EQ(m.policy(), 1u);
  EXPECT_EQ(m.saved(), std::nullopt);
  EXPECT_TRUE(m.calls.empty());
}

TEST(UnitInstall, UninstallWithoutTheUnitAndAFailedStartAreFailures) {
  Machine m;
  ASSERT_TRUE(write_policy_dword(m.settings.policy_folder(), sas_policy_name, 5));
  EXPECT_EQ(uninstall_service(m.settings, m.systemctl), 1);
  EXPECT_EQ(m.policy(), 5u);
  EXPECT_TRUE(m.calls.empty());

  // The service could not be started: the unit and the policy stay as installed.
  m.systemctl_works = false;
  EXPECT_EQ(install_service(m.settings, m.systemctl), 1);
  EXPECT_TRUE(m.unit());
  EXPECT_EQ(m.policy(), 5u);
  EXPECT_EQ(m.saved(), 5u);
}

TEST(UnitInstall, TheProgramPathIsQuotedAndEscapedForSystemd) {
  struct Case {
    std::string program;
    std::optional<std::string> exec;
  };
  for (const auto& c : {Case{"/opt/varno/varno_service", "ExecStart=/opt/varno/varno_service\n"},
                        Case{"/opt/Var No/varno_service", "ExecStart=\"/opt/Var No/varno_service\"\n"},
                        Case{"/opt/a\"b/s", "ExecStart=\"/opt/a\\\"b/s\"\n"},
                        Case{"/opt/100%/$HOME/s", "ExecStart=/opt/100%%/$$HOME/s\n"},
                        Case{"/opt/a\nb/s", std::nullopt}}) {
    SCOPED_TRACE(c.program);
    const auto text = unit_text(c.program);
    ASSERT_EQ(text.has_value(), c.exec.has_value());
    if (!text) continue;
    EXPECT_NE(text->find(*c.exec), std::string::npos) << *text;
    EXPECT_NE(text->find("Description=VarNo Service\n"), std::string::npos);
    EXPECT_NE(text->find("Lets an approved VarNo session reach administrator windows."), std::string::npos);
  }
}

}  // namespace
}  // namespace varno::service
