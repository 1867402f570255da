#include "install/install_place.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/testing/pipe_test_server.h"

namespace varno::install {
namespace {

namespace fs = std::filesystem;

TEST(InstallPlace, PathIsUnder) {
  struct Case {
    const char* path;
    const char* base;
    bool under;
  };
  for (const auto& c : {Case{"/opt/VarNo/varno", "/opt", true}, Case{"/opt/VarNo/varno", "/opt/", true},
                        Case{"/optional/varno", "/opt", false}, Case{"/Opt/VarNo/varno", "/opt", false},
                        Case{"/opt", "/opt/VarNo", false}, Case{"/home/u/../../opt/varno", "/opt", true}}) {
    SCOPED_TRACE(std::string(c.path) + " under " + c.base);
    EXPECT_EQ(path_is_under(c.path, c.base), c.under);
  }
  constexpr std::string_view quick[] = {"VarNo", "Quick"};
  EXPECT_TRUE(path_is_under("/home/u/.local/share/VarNo/Quick/varno", "/home/u/.local/share", quick));
  EXPECT_FALSE(path_is_under("/home/u/.local/share/VarNo/Quicker/varno", "/home/u/.local/share", quick));
}

TEST(InstallPlace, DecidedByFolderAndUninstaller) {
  host::test_support::TempFolder temp;
  const fs::path root = temp.path();
  auto program_in = [&](const std::string& folder, bool uninstaller) {
    fs::create_directories(root / folder);
    std::ofstream(root / folder / "varno") << "program";
    if (uninstaller) std::ofstream(root / folder / uninstaller_name) << "uninstaller";
    return root / folder / "varno";
  };
  const InstallPaths base{
      .program = std::nullopt, .data_home = root / "home/.local/share", .system_programs = root / "opt"};
  struct Case {
    const char* name;
    std::optional<fs::path> program;
    std::optional<fs::path> system_programs;
    InstallPlace place;
  };
  for (const auto& c : {
           Case{"all users", program_in("opt/VarNo", true), base.system_programs, InstallPlace::all_users},
           Case{"this user", program_in("home/apps/VarNo", true), base.system_programs, InstallPlace::per_user},
           Case{"no system folder", program_in("opt/VarNo", true), std::nullopt, InstallPlace::per_user},
           Case{"quick copy with uninstaller", program_in("home/.local/share/VarNo/Quick", true),
                base.system_programs, InstallPlace::quick_folder},
           Case{"quick copy", program_in("home/.local/share/VarNo/Quick/1", false), base.system_programs,
                InstallPlace::quick_folder},
           Case{"copied elsewhere", program_in("home/Downloads", false), base.system_programs,
                InstallPlace::not_installed},
           Case{"copied under the system folder", program_in("opt/Copy", false), base.system_programs,
                InstallPlace::not_installed},
           Case{"own path unknown", std::nullopt, base.system_programs, InstallPlace::not_installed},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(install_location({c.program, base.data_home, c.system_programs}), c.place);
  }
}

}  // namespace
}  // namespace varno::install
