#include "wire/debug_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace varno::wire {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test runs in a process of its own, so the environment it changes is its own.
class DebugLog : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varno-log-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(DebugLog, LinesOfMillisecondsAndText) {
  const fs::path log = folder_ / "core.log";
  ::setenv("VARNO_DEBUG_LOG", log.c_str(), 1);
  debug_log("first");
  debug_log("");
  note_own_ask("unlock: no ticket");
  const std::string text = contents(log);
  EXPECT_TRUE(std::regex_match(text, std::regex("[0-9]{13} first\n[0-9]{13} \n[0-9]{13} own-ask: unlock: no ticket\n")))
      << text;
}

TEST_F(DebugLog, WhereTheLineGoes) {
  fs::create_directories(folder_ / "home/logs");
  fs::create_directories(folder_ / "cwd/logs");
  ASSERT_EQ(::chdir((folder_ / "cwd").c_str()), 0);
  struct Case {
    const char* name;
    std::optional<std::string> log;
    std::optional<std::string> home;
    std::optional<fs::path> file;
  };
  for (const auto& c : std::vector<Case>{
           {"relative under HOME", "logs/a.log", (folder_ / "home").string(), folder_ / "home/logs/a.log"},
           {"relative without HOME", "logs/b.log", std::nullopt, folder_ / "cwd/logs/b.log"},
           {"absolute", (folder_ / "c.log").string(), (folder_ / "home").string(), folder_ / "c.log"},
           {"missing folder", (folder_ / "none/d.log").string(), std::nullopt, std::nullopt},
           {"unset", std::nullopt, (folder_ / "home").string(), std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    c.log ? ::setenv("VARNO_DEBUG_LOG", c.log->c_str(), 1) : ::unsetenv("VARNO_DEBUG_LOG");
    c.home ? ::setenv("HOME", c.home->c_str(), 1) : ::unsetenv("HOME");
    debug_log(c.name);
    if (c.file) {
      EXPECT_NE(contents(*c.file).find(c.name), std::string::npos);
    }
  }
  EXPECT_FALSE(fs::exists(folder_ / "none"));
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(folder_), fs::recursive_directory_iterator()), 7)
      << "home, home/logs, home/logs/a.log, cwd, cwd/logs, cwd/logs/b.log, c.log and nothing else";
}

}  // namespace
}  // namespace varno::wire
