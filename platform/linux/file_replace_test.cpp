#include "varno/platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace varno::platform {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FileReplace, StagedBytesLandOnlyOnCommit) {
  std::string pattern = (fs::temp_directory_path() / "varno-replace-XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  const fs::path target = folder / "entry";
  std::ofstream(target) << "old";
  fs::path temporary;
  {
    auto staged = StagedFile::stage(target, wire::as_bytes("new"), 0640);
    ASSERT_TRUE(staged.has_value());
    temporary = staged->temporary_path();
    EXPECT_EQ(temporary.parent_path(), folder);
    EXPECT_EQ(contents(temporary), "new");
    EXPECT_EQ(contents(target), "old");
  }
  EXPECT_FALSE(fs::exists(temporary)) << "an uncommitted stage leaves nothing behind";
  EXPECT_EQ(contents(target), "old");

  ASSERT_TRUE(replace_file(target, wire::as_bytes("new"), 0640));
  EXPECT_EQ(contents(target), "new");
  struct stat s {};
  ASSERT_EQ(::stat(target.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_FALSE(replace_file(folder / "missing-folder" / "entry", wire::as_bytes("x"), 0600));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace varno::platform
