#include "unattended/readiness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <algorithm>
#include <thread>

#include "host/testing/pipe_test_server.h"
#include "varno/platform/system_settings.h"

namespace varno::unattended {
namespace {

namespace fs = std::filesystem;
using enum ReadinessItem;
using enum ReadinessState;

void put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

class Readiness : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(user_.has_value()); }

  // A service that answers the trust question once with `answer`.
  std::thread serve_trust(host::test_support::Listener& service, std::uint8_t answer) {
    return std::thread([&service, answer] {
      auto pipe = service.accept();
      if (host::test_support::read_n(pipe, 1) == wire::Bytes{3}) (void)pipe.write_all(wire::Bytes{answer});
    });
  }

  host::test_support::TempFolder temp_;
  fs::path root_ = temp_.path();
  SystemPlaces places_{root_, {(root_ / "service").string(), (root_ / "helpers").string(), ::getuid(), ::getuid()}};
  std::optional<std::string> user_ = platform::current_user_name();
};

TEST_F(Readiness, SignedInByItselfWithoutService) {
  put(root_ / "etc/gdm3/daemon.conf", "[daemon]\nAutomaticLoginEnable=true\nAutomaticLogin=" + *user_ + "\n");
  EXPECT_EQ(unattended_readiness(places_),
            (std::vector<ReadinessCheck>{{automaticSignIn, ready}, {startAfterPowerLoss, unknown},
                                         {neverSleep, unknown}, {serviceInstalled, notReady}}));
}

TEST_F(Readiness, EverythingAskedWhenNotSignedInByItself) {
  put(root_ / "etc/systemd/logind.conf", "[Login]\nIdleAction=suspend\n");
  struct Case {
    std::uint8_t answer;
    ReadinessState allows;
  };
  for (const auto& c : {Case{1, ready}, Case{0, notReady}}) {
    SCOPED_TRACE(int(c.answer));
    host::test_support::Listener service(places_.pipes.service_socket);
    auto server = serve_trust(service, c.answer);
    EXPECT_EQ(unattended_readiness(places_),
              (std::vector<ReadinessCheck>{{automaticSignIn, notReady},
                                           {startAfterPowerLoss, unknown},
                                           {neverSleep, notReady},
                                           {serviceInstalled, ready},
                                           {serviceAllowsVarNo, c.allows}}));
    server.join();
    fs::remove(places_.pipes.service_socket);
  }
}

TEST_F(Readiness, NeverSleepsWhenLogindIsToldSo) {
  put(root_ / "etc/systemd/logind.conf", "[Login]\nIdleAction=suspend\n");
  put(root_ / "etc/systemd/logind.conf.d/50-unattended.conf", "[Login]\nIdleAction=ignore\n");
  const auto checks = unattended_readiness(places_);
  EXPECT_NE(std::ranges::find(checks, ReadinessCheck{neverSleep, ready}), checks.end());
}

}  // namespace
}  // namespace varno::unattended
