#include "install/install_facts.h"

#include <gtest/gtest.h>

namespace varno::install {
namespace {

// Each test runs in a process of its own (the tests are discovered one by one), so the first one sees the
// facts as they are at start.
TEST(InstallFacts, EmptyUntilSet) {
  const auto id = hello_identity("", app_version, "linux");
  EXPECT_EQ(id.install_id, "");
  EXPECT_EQ(id.install_source, "");
  EXPECT_FALSE(id.new_install);
}

TEST(InstallFacts, TheLastSetFactsGoIntoEveryIdentity) {
  set_install_facts("id-1", true, "web");
  const auto first = hello_identity("", "1.0.4", "linux");
  EXPECT_EQ(first.app_version, "1.0.4");
  EXPECT_EQ(first.platform, "linux");
  EXPECT_EQ(first.access_token, "");
  EXPECT_EQ(first.install_id, "id-1");
  EXPECT_EQ(first.install_source, "web");
  EXPECT_TRUE(first.new_install);

  set_install_facts("id-2", false, "store");
  const auto second = hello_identity("token", "1.0.4", "linux");
  EXPECT_EQ(second.access_token, "token");
  EXPECT_EQ(second.install_id, "id-2");
  EXPECT_EQ(second.install_source, "store");
  EXPECT_FALSE(second.new_install);
  // An identity already made keeps what it copied.
  EXPECT_EQ(first.install_id, "id-1");
}

}  // namespace
}  // namespace varno::install
