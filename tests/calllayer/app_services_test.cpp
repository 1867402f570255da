// The app services through libvarno_bridge.so as built, called only through the UI's half: each answers in its
// mode (sync at once, normal from the worker pool, async from the runtime) with what the service gives.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>

#include "api_client.h"
#include "calllayer_test_support.h"
#include "hex.h"

namespace varno::app {
namespace {

namespace fs = std::filesystem;
using test::TestLoop;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value of an answer that must not be a panic.
template <class T, class E>
T got(const std::expected<T, E>& outcome) {
  EXPECT_TRUE(outcome.has_value());
  return outcome ? *outcome : T{};
}

class AppServices : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varno-app-services-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    // The services read these anew on every call.
    ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    test::init_core(test::real_core, loop_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A port call's answer and the thread that posted it.
  template <class T, class F = NoFailure, class Call>
  std::pair<Outcome<T, F>, std::string> answer(Call call) {
    std::optional<Outcome<T, F>> got;
    call([&](Outcome<T, F> r) { got.emplace(std::move(r)); });
    EXPECT_TRUE(loop_.run_until([&] { return got.has_value(); }));
    if (!got) return {std::unexpected(typename CallErrorOf<F>::type{}), ""};
    return {std::move(*got), loop_.posted_on()};
  }

  fs::path folder_;
  TestLoop loop_;
};

TEST_F(AppServices, SyncFunctions) {
  EXPECT_EQ(appVersion(), "1.0.4");
  ::setenv("TZ", ":Europe/Paris", 1);
  EXPECT_EQ(deviceTimeZone(), "Europe/Paris");
  EXPECT_EQ(wheelLinesPerNotch(), 3u);
  EXPECT_EQ(canRememberVncPassword(), false);
  EXPECT_EQ(accountSecretAvailable(), true);
  EXPECT_EQ(unattendedAvailable(), true);
  EXPECT_EQ(updatesCanBeChecked(), true);
  EXPECT_EQ(windowsUpdate(), api::WindowsUpdate::none) << "a test program is no installed copy";
  EXPECT_TRUE(setInstallFacts("install-1", true, "web").has_value());

  const auto free = freeSpace(folder_.string());
  ASSERT_TRUE(free.has_value());
  EXPECT_TRUE(free->has_value());
  EXPECT_EQ(got(freeSpace("/no/such/drive")), std::nullopt);

  // RFC 7748, section 6.1: Alice's key pair; a key of 31 bytes is the share's unexpected failure.
  const auto alice = devicePublicKey(test::from_hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"));
  ASSERT_TRUE(alice.has_value());
  EXPECT_EQ(test::to_hex(*alice), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  const auto short_key = devicePublicKey(std::vector<std::uint8_t>(31, 1));
  ASSERT_FALSE(short_key.has_value());
  ASSERT_TRUE(std::holds_alternative<api::ShareFailure>(short_key.error()));
  EXPECT_EQ(std::get<api::ShareFailure>(short_key.error()), api::ShareFailure::unexpected);

  const fs::path log = folder_ / "core.log";
  ::setenv("VARNO_DEBUG_LOG", log.c_str(), 1);
  EXPECT_TRUE(askNote("shown the ask dialog").has_value());
  EXPECT_NE(contents(log).find(" own-ask: shown the ask dialog\n"), std::string::npos) << contents(log);
}

TEST_F(AppServices, NormalFunctionsAnswerFromTheWorkerPool) {
  auto on_pool = [](const auto& a) { EXPECT_EQ(a.second, "varno-pool"); };

  auto written = answer<bool>([](auto done) { accountSecretWrite("{\"token\":\"t\"}", std::move(done)); });
  on_pool(written);
  EXPECT_EQ(written.first, true);
  EXPECT_TRUE(fs::exists(folder_ / "data/VarNo/account.dat"));
  EXPECT_EQ(contents(folder_ / "data/VarNo/account.dat").find("token"), std::string::npos);
  auto read = answer<std::optional<std::string>>([](auto done) { accountSecretRead(std::move(done)); });
  on_pool(read);
  EXPECT_EQ(got(read.first), "{\"token\":\"t\"}");
  on_pool(answer<void>([](auto done) { accountSecretDelete(std::move(done)); }));
  EXPECT_EQ(got(answer<std::optional<std::string>>([](auto done) { accountSecretRead(std::move(done)); }).first),
            std::nullopt);

  auto jpeg = answer<std::optional<std::vector<std::uint8_t>>>(
      [](auto done) { encodeJpeg(std::vector<std::uint8_t>(16, 128), 2, 2, 100000, std::move(done)); });
  on_pool(jpeg);
  ASSERT_TRUE(jpeg.first.has_value() && jpeg.first->has_value());
  EXPECT_EQ((*jpeg.first)->at(0), 0xFF);
  EXPECT_EQ(got(answer<std::optional<std::vector<std::uint8_t>>>([](auto done) {
              encodeJpeg(std::vector<std::uint8_t>(15), 2, 2, 100000, std::move(done));
            }).first),
            std::nullopt);

  std::ofstream(folder_ / "picked.txt") << "picked";
  auto picked = answer<std::optional<std::vector<std::uint8_t>>>([&](auto done) {
    readPickedFile({"picked.txt", (folder_ / "picked.txt").string(), std::nullopt}, 6, std::move(done));
  });
  on_pool(picked);
  EXPECT_EQ(got(picked.first), (std::vector<std::uint8_t>{'p', 'i', 'c', 'k', 'e', 'd'}));

  auto key = answer<api::DeviceKey, api::ShareFailure>([](auto done) { newDeviceKey(std::move(done)); });
  on_pool(key);
  ASSERT_TRUE(key.first.has_value());
  EXPECT_EQ(key.first->private_key.size(), 32u);
  EXPECT_EQ(devicePublicKey(key.first->private_key), key.first->public_key);

  const fs::path entry = folder_ / "config/autostart/varno.desktop";
  auto on = answer<bool>([](auto done) { startAtSignInOnWindows(true, std::move(done)); });
  on_pool(on);
  EXPECT_EQ(on.first, true);
  EXPECT_NE(contents(entry).find("app_services_test\" --started-at-sign-in\n"), std::string::npos) << contents(entry);
  EXPECT_EQ(answer<bool>([](auto done) { startAtSignInOnWindows(false, std::move(done)); }).first, true);
  EXPECT_FALSE(fs::exists(entry));

  auto lock = answer<api::WindowsLockOutcome>([](auto done) { lockAfterAutomaticSignInOnWindows(std::move(done)); });
  on_pool(lock);
  EXPECT_EQ(lock.first, api::WindowsLockOutcome::notStartedAtSignIn);

  auto readiness = answer<std::vector<api::ReadinessCheck>>([](auto done) { unattendedReadiness(std::move(done)); });
  on_pool(readiness);
  ASSERT_TRUE(readiness.first.has_value());
  ASSERT_GE(readiness.first->size(), 4u);
  EXPECT_EQ(readiness.first->front().item, api::ReadinessItem::automaticSignIn);
  EXPECT_NE(std::ranges::find(*readiness.first,
                              api::ReadinessCheck{api::ReadinessItem::startAfterPowerLoss, api::ReadinessState::unknown}),
            readiness.first->end());

  auto settings = answer<bool>(
      [](auto done) { openReadinessSettings(api::ReadinessItem::serviceInstalled, std::move(done)); });
  on_pool(settings);
  EXPECT_EQ(settings.first, false);
  auto owner = answer<api::WindowsHelloOutcome>(
      [](auto done) { confirmOwnerWithWindowsHello("turn on unattended entry", std::move(done)); });
  on_pool(owner);
  EXPECT_EQ(owner.first, api::WindowsHelloOutcome::notSetUp);

  EXPECT_EQ(answer<bool>([](auto done) { rememberVncPassword("host:5900", "secret", std::move(done)); }).first, false);
  EXPECT_EQ(got(answer<std::optional<std::string>>([](auto done) { savedVncPassword("host:5900", std::move(done)); })
                    .first),
            std::nullopt);
  on_pool(answer<void>([](auto done) { forgetVncPassword("host:5900", std::move(done)); }));
}

TEST_F(AppServices, UpdateFunctionsAnswerFromTheRuntime) {
  auto on_runtime = [](const auto& a) { EXPECT_EQ(a.second, "varno-async"); };
  auto missing = answer<api::InstallOutcome>([&](auto done) {
    installWindowsUpdate((folder_ / "missing").string(), 10, std::string(64, '0'), "", false, std::move(done));
  });
  on_runtime(missing);
  EXPECT_EQ(missing.first, api::InstallOutcome::unreadable);

  // Signed by nobody: the built-in key refuses it.
  const std::string body = "#!/bin/sh\nexit 0\n";
  std::ofstream(folder_ / "VarNo-Setup", std::ios::binary) << body;
  auto unsigned_installer = answer<api::InstallOutcome>([&](auto done) {
    installWindowsUpdate((folder_ / "VarNo-Setup").string(), body.size(), std::string(64, '0'),
                         std::string(86, 'A') + "==", true, std::move(done));
  });
  on_runtime(unsigned_installer);
  EXPECT_EQ(unsigned_installer.first, api::InstallOutcome::notGenuine);

  auto afar = answer<bool>([](auto done) { windowsInstallsFromAfar(std::move(done)); });
  on_runtime(afar);
  EXPECT_EQ(afar.first, false);
}

}  // namespace
}  // namespace varno::app
