#include "varno/platform/disk_space.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>

namespace varno::platform {
namespace {

TEST(DiskSpace, FreeBytesOfTheUsersShare) {
  const std::string path = std::filesystem::temp_directory_path().string();
  struct statvfs s {};
  ASSERT_EQ(::statvfs(path.c_str(), &s), 0);
  const auto free = free_bytes_for_user(path);
  ASSERT_TRUE(free.has_value());
  // Other programs write meanwhile; the answer is the caller's share in whole blocks of the same file system.
  EXPECT_EQ(*free % s.f_frsize, 0u);
  const std::uint64_t then = std::uint64_t{s.f_bavail} * s.f_frsize;
  const std::uint64_t slack = std::uint64_t{1} << 30;
  EXPECT_LE(*free, then + slack);
  EXPECT_GE(*free + slack, then);

  EXPECT_EQ(free_bytes_for_user("/no/such/folder"), std::nullopt);
  EXPECT_EQ(free_bytes_for_user(""), std::nullopt);
}

}  // namespace
}  // namespace varno::platform
