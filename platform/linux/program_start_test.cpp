#include "varno/platform/program_start.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace varno::platform {
namespace {

namespace fs = std::filesystem;

std::string file_contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits for what the detached program does; the bound only keeps a broken run from hanging.
template <class F>
bool eventually(F done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(ProgramStart, ArgumentsArriveUntouchedAndTheFolderGoesAfterwards) {
  std::string pattern = (fs::temp_directory_path() / "varno-start-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  const fs::path folder = root / "private";
  fs::create_directories(folder);
  const fs::path program = folder / "program";
  const fs::path out = root / "out";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << out.string() << ".tmp'\nmv '" << out.string()
                         << ".tmp' '" << out.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);

  const std::vector<std::string> tricky = {"two words", "$(touch " + (root / "injected").string() + ")", "\"'`;|&",
                                           "--flag=1"};
  DetachedStart start{.argv = {program.string()}, .quiet = true, .remove_when_done = folder};
  start.argv.insert(start.argv.end(), tricky.begin(), tricky.end());
  ASSERT_TRUE(start_detached(start));
  ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
  std::string expected;
  for (const auto& a : tricky) expected += a + "\n";
  EXPECT_EQ(file_contents(out), expected);
  EXPECT_TRUE(eventually([&] { return !fs::exists(folder); }));
  EXPECT_FALSE(fs::exists(root / "injected"));

  EXPECT_FALSE(start_detached({.argv = {(root / "missing").string()}}));
  std::ofstream(root / "plain") << "#!/bin/sh\n";
  EXPECT_FALSE(start_detached({.argv = {(root / "plain").string()}})) << "not executable";
  EXPECT_FALSE(start_detached({}));
  fs::remove_all(root);
}

// This test program, like the program itself, sets broken-pipe signals aside; the started program still gets
// the default, which every program expects at its start.
TEST(ProgramStart, TheProgramStartsWithBrokenPipeSignalsAtTheirDefault) {
  ASSERT_EQ(::signal(SIGPIPE, SIG_IGN), SIG_IGN) << "the test program sets the signal aside";
  std::string pattern = (fs::temp_directory_path() / "varno-start-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  const fs::path program = root / "program";
  const fs::path out = root / "out";
  std::ofstream(program) << "#!/bin/sh\nsed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > '" << out.string()
                         << ".tmp'\nmv '" << out.string() << ".tmp' '" << out.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);
  ASSERT_TRUE(start_detached({.argv = {program.string()}, .quiet = true}));
  ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
  const auto ignored = std::stoull(file_contents(out), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << file_contents(out);
  fs::remove_all(root);
}

}  // namespace
}  // namespace varno::platform
