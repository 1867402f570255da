#include "varno/platform/system_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <map>

namespace varno::platform {
namespace {

namespace fs = std::filesystem;

// A fixture tree of configuration files, removed with its owner.
class Tree {
 public:
  explicit Tree(const std::map<std::string, std::string>& files) {
    std::string pattern = (fs::temp_directory_path() / "varno-settings-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    for (const auto& [name, text] : files) {
      fs::create_directories((root_ / name).parent_path());
      std::ofstream(root_ / name) << text;
    }
  }
  ~Tree() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

TEST(SystemSettings, AutomaticSignInOfTheDisplayManagers) {
  const std::string gdm_on = "[daemon]\nAutomaticLoginEnable = true\nAutomaticLogin = alice\n";
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    bool signs_in;
  };
  for (const auto& c : std::vector<Case>{
           {"nothing set", {}, false},
           {"gdm3", {{"etc/gdm3/daemon.conf", gdm_on}}, true},
           {"gdm3 switched off", {{"etc/gdm3/daemon.conf", "[daemon]\nAutomaticLoginEnable=false\nAutomaticLogin=alice\n"}}, false},
           {"gdm3 with a comment", {{"etc/gdm3/daemon.conf", "[daemon]\n# AutomaticLoginEnable=true\nAutomaticLogin=alice\n"}}, false},
           {"gdm3, another user", {{"etc/gdm3/daemon.conf", "[daemon]\nAutomaticLoginEnable=1\nAutomaticLogin=bob\n"}}, false},
           {"gdm3, the name in other case", {{"etc/gdm3/daemon.conf", "[daemon]\nAutomaticLoginEnable=true\nAutomaticLogin=Alice\n"}}, false},
           {"gdm3, in another section", {{"etc/gdm3/daemon.conf", "[security]\nAutomaticLoginEnable=true\nAutomaticLogin=alice\n"}}, false},
           {"gdm", {{"etc/gdm/custom.conf", gdm_on}}, true},
           {"lightdm", {{"etc/lightdm/lightdm.conf", "[Seat:*]\nautologin-user=alice\n"}}, true},
           {"lightdm drop-in overridden", {{"etc/lightdm/lightdm.conf.d/10-auto.conf", "[Seat:*]\nautologin-user=alice\n"},
                                           {"etc/lightdm/lightdm.conf", "[Seat:*]\nautologin-user=\n"}}, false},
           {"sddm drop-in", {{"etc/sddm.conf.d/autologin.conf", "[Autologin]\nUser=alice\nSession=plasma\n"}}, true},
           {"the display manager in use", {{"etc/X11/default-display-manager", "/usr/sbin/lightdm\n"},
                                           {"etc/lightdm/lightdm.conf", "[Seat:*]\nautologin-user=alice\n"}}, true},
           {"another display manager in use", {{"etc/X11/default-display-manager", "/usr/sbin/lightdm\n"},
                                               {"etc/gdm3/daemon.conf", gdm_on}}, false},
       }) {
    SCOPED_TRACE(c.name);
    const Tree tree(c.files);
    EXPECT_EQ(automatic_sign_in_configured(tree.root(), "alice"), c.signs_in);
  }
  EXPECT_FALSE(automatic_sign_in_configured(Tree({{"etc/gdm3/daemon.conf", gdm_on}}).root(), ""));
}

TEST(SystemSettings, SleepOnIdle) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    IdleSleep sleep;
  };
  for (const auto& c : std::vector<Case>{
           {"no logind settings", {}, IdleSleep::unknown},
           {"logind's default", {{"etc/systemd/logind.conf", "[Login]\n#IdleAction=ignore\n"}}, IdleSleep::never},
           {"suspend", {{"etc/systemd/logind.conf", "[Login]\nIdleAction=suspend\nIdleActionSec=30min\n"}}, IdleSleep::sleeps},
           {"hibernate from a drop-in", {{"etc/systemd/logind.conf", "[Login]\n"},
                                         {"etc/systemd/logind.conf.d/sleep.conf", "[Login]\nIdleAction=hibernate\n"}}, IdleSleep::sleeps},
           {"drop-in wins", {{"etc/systemd/logind.conf", "[Login]\nIdleAction=suspend\n"},
                             {"etc/systemd/logind.conf.d/awake.conf", "[Login]\nIdleAction=lock\n"}}, IdleSleep::never},
           {"power off", {{"usr/lib/systemd/logind.conf", "[Login]\nIdleAction=poweroff\n"}}, IdleSleep::sleeps},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(idle_sleep(Tree(c.files).root()), c.sleep);
  }
}

TEST(SystemSettings, TimeZone) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::optional<std::string_view> tz;
    const char* link;
    std::optional<std::string> zone;
  };
  for (const auto& c : std::vector<Case>{
           {"TZ with a colon", {{"etc/timezone", "Europe/Berlin\n"}}, ":Europe/Paris", nullptr, "Europe/Paris"},
           {"TZ as a name", {}, "Asia/Tokyo", nullptr, "Asia/Tokyo"},
           {"TZ as a path", {}, "/usr/share/zoneinfo/America/Chicago", nullptr, "America/Chicago"},
           {"empty TZ", {{"etc/timezone", "Europe/Berlin\n"}}, "", nullptr, "Europe/Berlin"},
           {"etc/timezone", {{"etc/timezone", "  Europe/Berlin \n"}}, std::nullopt, nullptr, "Europe/Berlin"},
           {"etc/localtime", {}, std::nullopt, "/usr/share/zoneinfo/America/New_York", "America/New_York"},
           {"etc/localtime, posix", {}, std::nullopt, "../usr/share/zoneinfo/posix/Asia/Kolkata", "Asia/Kolkata"},
           {"nothing", {}, std::nullopt, nullptr, std::nullopt},
           {"a copied etc/localtime", {{"etc/localtime", "TZif"}}, std::nullopt, nullptr, std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    const Tree tree(c.files);
    if (c.link) {
      fs::create_directories(tree.root() / "etc");
      fs::create_symlink(c.link, tree.root() / "etc/localtime");
    }
    EXPECT_EQ(time_zone_name(tree.root(), c.tz), c.zone);
  }
}

}  // namespace
}  // namespace varno::platform
