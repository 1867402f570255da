#include "system/time_zone.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/testing/pipe_test_server.h"

namespace varno::system {
namespace {

namespace fs = std::filesystem;

TEST(DeviceTimeZone, NamedOrUtc) {
  host::test_support::TempFolder temp;
  const fs::path root = temp.path();
  EXPECT_EQ(device_time_zone(root, std::nullopt), "UTC");
  EXPECT_EQ(device_time_zone(root, ""), "UTC");
  EXPECT_EQ(device_time_zone(root, ":/somewhere/else"), "UTC");
  fs::create_directories(root / "etc");
  fs::create_symlink("/usr/share/zoneinfo/Europe/Vienna", root / "etc/localtime");
  EXPECT_EQ(device_time_zone(root, std::nullopt), "Europe/Vienna");
  std::ofstream(root / "etc/timezone") << "Europe/Berlin\n";
  EXPECT_EQ(device_time_zone(root, std::nullopt), "Europe/Berlin");
  EXPECT_EQ(device_time_zone(root, ":Asia/Tokyo"), "Asia/Tokyo");
}

}  // namespace
}  // namespace varno::system
