#include "secrets/secret_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "host/testing/pipe_test_server.h"

namespace varno::secrets {
namespace {

namespace fs = std::filesystem;
using host::test_support::TempFolder;

mode_t mode_of(const fs::path& p) {
  struct stat s {};
  EXPECT_EQ(::stat(p.c_str(), &s), 0) << p;
  return s.st_mode & 07777;
}

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SecretFiles, WrittenSealedPrivateAndReadBack) {
  TempFolder temp;
  // Neither the data folder nor the product's folder exists yet.
  const SecretPlace place{fs::path(temp.path()) / "data" / "VarNo"};
  EXPECT_EQ(read_secret_file(place, "account.dat"), std::nullopt);
  delete_secret_file(place, "account.dat");

  ASSERT_TRUE(write_secret_file(place, "account.dat", "token=abc123 secret"));
  EXPECT_EQ(mode_of(place.folder), 0700u);
  EXPECT_EQ(mode_of(place.folder / "account.dat"), 0600u);
  EXPECT_EQ(mode_of(place.folder / key_file_name), 0600u);
  EXPECT_EQ(fs::file_size(place.folder / key_file_name), 32u);
  EXPECT_EQ(contents(place.folder / "account.dat").find("abc123"), std::string::npos) << "stored in the clear";
  EXPECT_EQ(read_secret_file(place, "account.dat"), "token=abc123 secret");

  ASSERT_TRUE(write_secret_file(place, "account.dat", ""));
  EXPECT_EQ(read_secret_file(place, "account.dat"), "");
  delete_secret_file(place, "account.dat");
  EXPECT_EQ(read_secret_file(place, "account.dat"), std::nullopt);
  EXPECT_FALSE(fs::exists(place.folder / "account.dat"));
}

TEST(SecretFiles, KeyIsMadeOnceAndKept) {
  TempFolder temp;
  const SecretPlace place{fs::path(temp.path()) / "VarNo"};
  // Several first writers at once agree on one key: every file opens afterwards.
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i) {
    writers.emplace_back([&, i] { EXPECT_TRUE(write_secret_file(place, "f" + std::to_string(i), "text")); });
  }
  for (auto& t : writers) t.join();
  const std::string key = contents(place.folder / key_file_name);
  ASSERT_TRUE(write_secret_file(place, "unattended.dat", "later"));
  EXPECT_EQ(contents(place.folder / key_file_name), key);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(read_secret_file(place, "f" + std::to_string(i)), "text") << i;
}

TEST(SecretFiles, WhatDoesNotOpenReadsAsAbsent) {
  TempFolder temp;
  const SecretPlace mine{fs::path(temp.path()) / "mine"};
  const SecretPlace theirs{fs::path(temp.path()) / "theirs"};
  ASSERT_TRUE(write_secret_file(mine, "account.dat", "mine"));
  ASSERT_TRUE(write_secret_file(theirs, "account.dat", "theirs"));
  const std::string sealed = contents(mine.folder / "account.dat");

  auto put = [](const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; };
  struct Case {
    const char* name;
    fs::path file;
    std::string bytes;
  };
  std::string flipped = sealed;
  flipped[flipped.size() / 2] ^= 1;
  for (const auto& c : {Case{"sealed under another key", theirs.folder / "account.dat", sealed},
                        Case{"sealed under another name", mine.folder / "unattended.dat", sealed},
                        Case{"one bit changed", mine.folder / "tickets", flipped},
                        Case{"cut short", mine.folder / "short", sealed.substr(0, sealed.size() - 1)},
                        Case{"shorter than a seal", mine.folder / "tiny", "abc"}}) {
    SCOPED_TRACE(c.name);
    put(c.file, c.bytes);
    EXPECT_EQ(read_secret_file(SecretPlace{c.file.parent_path()}, c.file.filename().string()), std::nullopt);
  }
  // Text that is not UTF-8 is stored but never handed out.
  ASSERT_TRUE(write_secret_file(mine, "bytes", "\xff\xfe"));
  EXPECT_EQ(read_secret_file(mine, "bytes"), std::nullopt);
  // The key file itself and paths out of the folder are not secret files.
  EXPECT_FALSE(write_secret_file(mine, key_file_name, "x"));
  EXPECT_FALSE(write_secret_file(mine, "../elsewhere", "x"));
}

TEST(SecretFiles, AKeyOthersCanReadIsNotUsed) {
  TempFolder temp;
  const SecretPlace place{fs::path(temp.path()) / "VarNo"};
  ASSERT_TRUE(write_secret_file(place, "account.dat", "text"));
  ASSERT_EQ(::chmod((place.folder / key_file_name).c_str(), 0644), 0);
  EXPECT_EQ(read_secret_file(place, "account.dat"), std::nullopt);
  EXPECT_FALSE(write_secret_file(place, "account.dat", "other"));
}

TEST(SecretFiles, AWriteKilledBeforeItsRenameLeavesTheOldText) {
  TempFolder temp;
  const SecretPlace place{fs::path(temp.path()) / "VarNo"};
  ASSERT_TRUE(write_secret_file(place, "unattended.dat", "old"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Everything of the write but the rename, then the process dies.
    auto staged = stage_secret_file(place, "unattended.dat", "new text that never lands");
    ::kill(::getpid(), staged ? SIGKILL : SIGTERM);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WTERMSIG(status), SIGKILL) << "the child could not stage its write";
  EXPECT_EQ(read_secret_file(place, "unattended.dat"), "old");
}

TEST(SecretFiles, ConcurrentWritesNeverMix) {
  TempFolder temp;
  const SecretPlace place{fs::path(temp.path()) / "VarNo"};
  const std::string a(20000, 'a');
  const std::string b(30000, 'b');
  ASSERT_TRUE(write_secret_file(place, "account.dat", a));
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      const auto text = read_secret_file(place, "account.dat");
      ASSERT_TRUE(text.has_value());
      EXPECT_TRUE(*text == a || *text == b);
    }
  });
  std::vector<std::thread> writers;
  for (const std::string* text : {&a, &b}) {
    writers.emplace_back([&, text] {
      for (int i = 0; i < 50; ++i) EXPECT_TRUE(write_secret_file(place, "account.dat", *text));
    });
  }
  for (auto& t : writers) t.join();
  done = true;
  reader.join();
}

}  // namespace
}  // namespace varno::secrets
