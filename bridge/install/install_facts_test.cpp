#include "install/install_facts.h"

#include <gtest/gtest.h>

namespace varno::install {
namespace {

TEST(InstallFacts, EmptyUntilSet) {
  const InstallFacts facts;
  const auto id = facts.hello_identity("", "1.0.4", "linux");
  EXPECT_EQ(id.install_id, "");
  EXPECT_EQ(id.install_source, "");
  EXPECT_FALSE(id.new_install);
}

TEST(InstallFacts, TheLastSetFactsGoIntoEveryIdentity) {
  InstallFacts facts;
  facts.set("id-1", true, "web");
  const auto first = facts.hello_identity("", "1.0.4", "linux");
  EXPECT_EQ(first.app_version, "1.0.4");
  EXPECT_EQ(first.platform, "linux");
  EXPECT_EQ(first.access_token, "");
  EXPECT_EQ(first.install_id, "id-1");
  EXPECT_EQ(first.install_source, "web");
  EXPECT_TRUE(first.new_install);

  facts.set("id-2", false, "store");
  const auto second = facts.hello_identity("token", "1.0.4", "linux");
  EXPECT_EQ(second.access_token, "token");
  EXPECT_EQ(second.install_id, "id-2");
  EXPECT_EQ(second.install_source, "store");
  EXPECT_FALSE(second.new_install);
  // An identity already made keeps what it copied.
  EXPECT_EQ(first.install_id, "id-1");
}

}  // namespace
}  // namespace varno::install
