// The UI's half over libvarno_bridge.so as built: loading, the content-hash check, init_app and the answers of
// bound functions.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "api_client.h"
#include "calllayer_test_support.h"
#include "closed_pipe.h"

namespace varno::app {
namespace {

using test::TestLoop;

std::string init_error(const char* library, TestLoop& loop) {
  std::string error = "(no answer)";
  bool finished = false;
  CoreLib::get().init({library, loop.hook(), "wss://signal.test/v1"}, [&](std::expected<void, std::string> r) {
    finished = true;
    error = r ? "" : r.error();
  });
  EXPECT_TRUE(loop.run_until([&] { return finished; }));
  return error;
}

TEST(CallLayerStart, WrappersFailAtOnceBeforeInit) {
  auto version = appVersion();
  ASSERT_FALSE(version);
  EXPECT_NE(version.error().text.find("not initialised"), std::string::npos);
  bool answered = false;
  accountSecretRead([&](Outcome<std::optional<std::string>, NoFailure> r) {
    answered = true;
    EXPECT_FALSE(r);
  });
  EXPECT_TRUE(answered);
}

TEST(CallLayerStart, RefusesACoreOfAnotherTableWithBothHashes) {
  TestLoop& loop = TestLoop::get();
  const std::string error = init_error(test::other_hash_core, loop);
  EXPECT_NE(error.find("69098042"), std::string::npos) << error;
  EXPECT_NE(error.find("12345"), std::string::npos) << error;
  EXPECT_EQ(CoreLib::get().exports(), nullptr);
  // A refused core leaves the UI free to load the right one.
  EXPECT_EQ(init_error(test::real_core, loop), "");
}

TEST(CallLayerStart, FailsWithoutTheLibrary) {
  TestLoop& loop = TestLoop::get();
  EXPECT_NE(init_error("/nonexistent/libvarno_bridge.so", loop).find("cannot load"), std::string::npos);
}

TEST(CallLayerStart, StartsTheBuiltCoreOnceAndAnswersWhatIsBound) {
  TestLoop& loop = TestLoop::get();
  ASSERT_EQ(init_error(test::real_core, loop), "");
  EXPECT_EQ(appVersion(), "1.0.4");

  // A second init is refused and the first stays in force.
  EXPECT_NE(init_error(test::real_core, loop).find("initialised already"), std::string::npos);
  EXPECT_EQ(appVersion(), "1.0.4");

  // A bound synchronous body answers at once, a bound asynchronous one from the runtime. (Functions that no
  // subsystem binds answer that they are missing: the test core's run over every function shows that.)
  auto problem = unattendedPasswordProblem("password", {});
  ASSERT_TRUE(problem);
  EXPECT_EQ(*problem, api::UnattendedSetFailure::tooShort);

  std::optional<Outcome<JoinHandleImpl, api::ShareFailure>> join;
  startJoin("ws://127.0.0.1:9/", "", "linux", "1.0.4", "not a code", [&](auto r) { join = std::move(r); });
  ASSERT_TRUE(loop.run_until([&] { return join.has_value(); }));
  ASSERT_FALSE(*join);
  const auto* failure = std::get_if<api::ShareFailure>(&join->error());
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(*failure, api::ShareFailure::invalidTarget);
}

// A program that left SIGPIPE as it was loads the core; a write into a pipe whose reader is gone then fails
// instead of ending the program.
TEST(CallLayerStart, LoadingTheCoreTurnsABrokenPipeIntoAFailedWrite) {
  ::signal(SIGPIPE, SIG_DFL);
  ASSERT_NE(::dlopen(test::real_core, RTLD_NOW | RTLD_LOCAL), nullptr) << ::dlerror();
  EXPECT_TRUE(test::write_to_a_closed_pipe_fails());
}

}  // namespace
}  // namespace varno::app
