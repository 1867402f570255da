#include "system/start_at_sign_in.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/testing/pipe_test_server.h"
#include "varno/platform/autostart.h"

namespace varno::system {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(StartAtSignIn, EntryCreatedReplacedAndRemoved) {
  host::test_support::TempFolder temp;
  const fs::path folder = fs::path(temp.path()) / "config" / "autostart";
  const fs::path entry = folder / platform::autostart_file_name;

  EXPECT_TRUE(start_at_sign_in(false, folder, "/opt/VarNo/varno")) << "no entry to remove";
  ASSERT_TRUE(start_at_sign_in(true, folder, "/opt/Old/varno"));
  ASSERT_TRUE(start_at_sign_in(true, folder, "/opt/VarNo/varno"));
  EXPECT_EQ(contents(entry),
            "[Desktop Entry]\nType=Application\nName=VarNo\nExec=\"/opt/VarNo/varno\" --started-at-sign-in\n"
            "Terminal=false\nNoDisplay=true\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  EXPECT_TRUE(start_at_sign_in(false, folder, std::nullopt));
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(start_at_sign_in(true, std::nullopt, "/opt/VarNo/varno"));
  EXPECT_FALSE(start_at_sign_in(true, folder, std::nullopt));
}

TEST(StartAtSignIn, PathsThatNeedQuoting) {
  host::test_support::TempFolder temp;
  const fs::path folder = temp.path();
  struct Case {
    const char* program;
    const char* exec;
  };
  for (const auto& c : {Case{"/home/a b/varno", R"(Exec="/home/a b/varno" --started-at-sign-in)"},
                        Case{"/home/$x/100%/varno", R"(Exec="/home/\\$x/100%%/varno" --started-at-sign-in)"},
                        Case{"/home/q\"`\\/varno", R"(Exec="/home/q\\"\\`\\\\/varno" --started-at-sign-in)"}}) {
    SCOPED_TRACE(c.program);
    ASSERT_TRUE(start_at_sign_in(true, folder, c.program));
    EXPECT_NE(contents(folder / platform::autostart_file_name).find(std::string(c.exec) + "\n"), std::string::npos)
        << contents(folder / platform::autostart_file_name);
  }
  EXPECT_FALSE(start_at_sign_in(true, folder, "/home/a\nExec=/bin/evil/varno"));
}

}  // namespace
}  // namespace varno::system
