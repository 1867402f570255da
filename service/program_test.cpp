// The program's modes by its command line, and its exit codes as a process.
#include "program.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "launch.h"

namespace varno::service {
namespace {

TEST(ProgramArguments, OnlyTheFiveFormsChooseAMode) {
  using A = std::vector<std::string>;
  const std::string t = "0123456789abcdef0123456789abcdef";
  EXPECT_TRUE(std::holds_alternative<mode::Service>(*parse_arguments({})));
  EXPECT_TRUE(std::holds_alternative<mode::Install>(*parse_arguments({"--install"})));
  EXPECT_TRUE(std::holds_alternative<mode::Uninstall>(*parse_arguments({"--uninstall"})));
  const auto helper = parse_arguments({"--helper", t, "--user", "1000"});
  ASSERT_TRUE(helper);
  EXPECT_EQ(std::get<mode::Helper>(*helper).token, t);
  EXPECT_EQ(std::get<mode::Helper>(*helper).user, "1000");
  EXPECT_EQ(std::get<mode::Helper>(*parse_arguments({"--helper", t})).user, std::nullopt);
  for (const A& bad : {A{"--INSTALL"}, A{"--install "}, A{"--install", "--uninstall"}, A{"--helper"},
                       A{"--helper", t, "--user"}, A{"--helper", "--user", t, "1000"}, A{"--user", "1000", "--helper", t},
                       A{"--helper", t, "--user", "1000", "x"}, A{"install"}})
    EXPECT_FALSE(parse_arguments(bad)) << ::testing::PrintToString(bad);
}

TEST(ProgramArguments, TheProgramExitsWithOneWhenItIsNoServiceOrTheArgumentsAreWrong) {
  using A = std::vector<std::string>;
  // No argument outside the service manager is the service started from a console.
  for (const A& args : {A{}, A{"--install "}, A{"--helper", "0123"}, A{"--helper", std::string(32, 'g')}}) {
    auto child = launch(Launch{.program = VARNO_SERVICE_PROGRAM, .arguments = args, .environment = {}, .folder = "/",
                               .as = {::getuid(), ::getgid(), {}}});
    ASSERT_TRUE(child) << child.error();
    int status = -1;
    ASSERT_TRUE(child->wait_for(std::chrono::seconds(60), &status));
    EXPECT_EQ(status, 1) << ::testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace varno::service
