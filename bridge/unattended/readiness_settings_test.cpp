#include "unattended/readiness_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "host/testing/pipe_test_server.h"

namespace varno::unattended {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ReadinessSettings, PagesOfTheSettingsProgram) {
  host::test_support::TempFolder temp;
  const fs::path bin = fs::path(temp.path()) / "bin";
  fs::create_directories(bin);
  const fs::path opened = fs::path(temp.path()) / "opened";
  std::ofstream(bin / "settings-app") << "#!/bin/sh\necho \"$@\" >> '" << opened.string() << "'\n";
  fs::permissions(bin / "settings-app", fs::perms::owner_all);
  ::setenv("PATH", (std::string("relative:") + bin.string()).c_str(), 1);

  struct Case {
    ReadinessItem item;
    bool opens;
  };
  for (const auto& c : {Case{ReadinessItem::serviceInstalled, false}, Case{ReadinessItem::windowsHelloOnlyOff, false},
                        Case{ReadinessItem::startAfterPowerLoss, false}, Case{ReadinessItem::automaticSignIn, true},
                        Case{ReadinessItem::neverSleep, true}}) {
    SCOPED_TRACE(int(c.item));
    EXPECT_EQ(open_readiness_settings(c.item, "settings-app"), c.opens);
  }
  EXPECT_FALSE(open_readiness_settings(ReadinessItem::neverSleep, "no-such-settings-app"));
  // The two pages open in the background, in either order.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (contents(opened).size() < std::string("users\npower\n").size() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string pages = contents(opened);
  EXPECT_TRUE(pages == "users\npower\n" || pages == "power\nusers\n") << pages;
}

}  // namespace
}  // namespace varno::unattended
