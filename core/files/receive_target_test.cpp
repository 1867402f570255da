#include "files/receive_target.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "files/origin_mark.h"
#include "files/safe_file_name.h"

namespace varno::files {
namespace {

namespace fs = std::filesystem;

struct Folder {
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "varno-files-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path); }

  void put(const std::string& name, const std::string& content = "old") const {
    std::ofstream(path / name, std::ios::binary) << content;
  }
  std::string read(const fs::path& file) const {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(path), {})); }

  fs::path path;
};

std::span<const std::uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ReceiveTarget, WritesThePartFileAndCommitsItUnderTheSafeName) {
  Folder f;
  auto target = create_receive_target(f.path, "../up/there/report.pdf");
  ASSERT_TRUE(target.has_value());
  EXPECT_TRUE(fs::exists(f.path / "report.pdf.varno-part"));
  ASSERT_TRUE(target->write(bytes("hello")).has_value());
  auto saved = target->commit();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, f.path / "report.pdf");
  EXPECT_EQ(f.read(*saved), "hello");
  EXPECT_EQ(f.entries(), 1u);
  struct stat st {};
  ASSERT_EQ(::stat(saved->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);
  // The origin mark travels with the file, where the file system keeps such attributes.
  char value[64] = {};
  const auto size = ::getxattr(saved->c_str(), std::string(origin_attribute).c_str(), value, sizeof value);
  if (size >= 0) {
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(size)), received_file_origin);
  } else {
    EXPECT_EQ(errno, ENOTSUP);
  }
}

TEST(ReceiveTarget, NumbersPartAndFinalNamesAndNeverReplacesAFile) {
  Folder f;
  f.put("report.pdf.varno-part");
  f.put("report.pdf");
  f.put("report (1).pdf");
  auto target = create_receive_target(f.path, "report.pdf");
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(target->part_name(), "report.pdf (1).varno-part");
  ASSERT_TRUE(target->write(bytes("new")).has_value());
  auto saved = target->commit();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, f.path / "report (2).pdf");
  EXPECT_EQ(f.read(f.path / "report.pdf"), "old");
  EXPECT_EQ(f.read(f.path / "report (1).pdf"), "old");
  EXPECT_EQ(f.read(*saved), "new");
}

TEST(ReceiveTarget, NeverFollowsALinkUnderThePartName) {
  Folder f;
  Folder elsewhere;
  fs::create_symlink(elsewhere.path / "victim", f.path / "x.txt.varno-part");
  auto target = create_receive_target(f.path, "x.txt");
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(target->part_name(), "x.txt (1).varno-part");
  EXPECT_EQ(elsewhere.entries(), 0u);
}

TEST(ReceiveTarget, LeavesNothingBehindWhenDiscardedOrDropped) {
  Folder f;
  {
    auto discarded = create_receive_target(f.path, "a.bin");
    auto dropped = create_receive_target(f.path, "b.bin");
    ASSERT_TRUE(discarded && dropped);
    EXPECT_EQ(f.entries(), 2u);
    discarded->discard();
    EXPECT_EQ(f.entries(), 1u);
  }
  EXPECT_EQ(f.entries(), 0u);
}

TEST(ReceiveTarget, FailsWhenEveryPartNameIsTakenOrTheFolderIsMissing) {
  Folder f;
  for (unsigned n = 0; n <= last_number; ++n) f.put(numbered_name("full.txt.varno-part", n));
  auto target = create_receive_target(f.path, "full.txt");
  ASSERT_FALSE(target.has_value());
  EXPECT_EQ(target.error(), std::errc::file_exists);
  EXPECT_FALSE(create_receive_target(f.path / "missing", "x").has_value());
}

}  // namespace
}  // namespace varno::files
