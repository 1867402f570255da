// The unattended-entry store through libvarno_bridge.so as built, called only through the UI's half: the rules
// answer at once on the caller's thread, and setting (which hashes), clearing and the state answer from the
// worker pool.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "api_client.h"
#include "calllayer_test_support.h"

namespace varno::app {
namespace {

namespace fs = std::filesystem;
using test::TestLoop;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UnattendedApi : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varno-unattended-api-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    // The store finds the user's secret files here on every call.
    ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    test::init_core(test::real_core, loop_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A port call's answer, which must come from the worker pool.
  template <class T, class F = NoFailure, class Call>
  Outcome<T, F> from_pool(Call call) {
    std::optional<Outcome<T, F>> got;
    call([&](Outcome<T, F> r) { got.emplace(std::move(r)); });
    EXPECT_TRUE(loop_.run_until([&] { return got.has_value(); }));
    EXPECT_EQ(loop_.posted_on(), "varno-pool");
    if (!got) return std::unexpected(typename CallErrorOf<F>::type{});
    return std::move(*got);
  }

  api::UnattendedState state() {
    const auto s = from_pool<api::UnattendedState>([](auto done) { unattendedState(std::move(done)); });
    EXPECT_TRUE(s.has_value());
    return s ? *s : api::UnattendedState::outdated;
  }

  fs::path folder_;
  TestLoop loop_;
};

TEST_F(UnattendedApi, RulesAnswerAtOnce) {
  using enum api::UnattendedSetFailure;
  const std::vector<std::string> words = {"Al.Blackberry@example.org", "+66 89 031 5274"};
  struct Case {
    const char* password;
    std::optional<api::UnattendedSetFailure> problem;
  };
  const Case cases[] = {
      {"Kx9#Vq2&Tm7", tooShort},         {"Kx9#Vq2&Tm7z", std::nullopt}, {"kxqvbtmzwprhs", tooFewKinds},
      {"Zq9#Mnop-Rw2x", predictable},    {"P@ssw0rd-Kq9Z", common},      {"Zq9-BlackBERRY-k", personal},
      {"Kx9#\xC3\xA9q", notEnglish},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    const auto answer = unattendedPasswordProblem(c.password, words);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, c.problem);
  }
  const auto too_long = unattendedPasswordProblem(std::string(257, 'a'), {});
  ASSERT_TRUE(too_long.has_value());
  EXPECT_EQ(*too_long, tooLong);
}

TEST_F(UnattendedApi, SetStateAndClear) {
  EXPECT_EQ(state(), api::UnattendedState::off);

  const auto refused = from_pool<void, api::UnattendedSetFailure>(
      [](auto done) { setUnattended("Zq9-BlackBERRY-k", {"al.blackberry@example.org"}, std::move(done)); });
  ASSERT_FALSE(refused.has_value());
  ASSERT_TRUE(std::holds_alternative<api::UnattendedSetFailure>(refused.error()));
  EXPECT_EQ(std::get<api::UnattendedSetFailure>(refused.error()), api::UnattendedSetFailure::personal);
  EXPECT_FALSE(fs::exists(folder_ / "data/VarNo/unattended.dat"));

  const auto set = from_pool<void, api::UnattendedSetFailure>(
      [](auto done) { setUnattended("Kx9#Vq2&Tm7z", {"al.blackberry@example.org"}, std::move(done)); });
  EXPECT_TRUE(set.has_value());
  const fs::path record = folder_ / "data/VarNo/unattended.dat";
  ASSERT_TRUE(fs::exists(record));
  EXPECT_EQ(contents(record).find("Kx9#"), std::string::npos) << "the password is stored only as a sealed hash";
  EXPECT_EQ(contents(record).find("argon2"), std::string::npos) << "the record is sealed";
  EXPECT_EQ(state(), api::UnattendedState::on);

  EXPECT_TRUE((from_pool<void>([](auto done) { clearUnattended(std::move(done)); }).has_value()));
  EXPECT_FALSE(fs::exists(record));
  EXPECT_EQ(state(), api::UnattendedState::off);
  EXPECT_TRUE((from_pool<void>([](auto done) { clearUnattended(std::move(done)); }).has_value()));
}

}  // namespace
}  // namespace varno::app
