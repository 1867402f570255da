// The VNC functions through libvarno_bridge.so as the UI calls them: by id, with a counted VncHandle, against a
// scripted server on 127.0.0.1. Giving the last reference back ends the session.
#include <gtest/gtest.h>

#include "api_client.h"
#include "calllayer_test_support.h"
#include "scripted_peer.h"

// The loaded core's runtime threads are still running at exit with dynamic TLS of the library, which
// LeakSanitizer's tracer cannot walk on this glibc (it crashes); leaks are therefore not checked in this program.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace varno::app {
namespace {

TEST(VncThroughTheCallLayer, StartUseAndReleaseASession) {
  test::TestLoop loop;
  test::init_core(test::real_core, loop);
  EXPECT_EQ(checkVncAddress(" 100.64.0.1 "), api::VncAddressCheck::allowedVpn);
  EXPECT_EQ(checkVncAddress("8.8.8.8"), api::VncAddressCheck::blockedPublic);

  test::ScriptedPeer server;
  std::optional<Outcome<VncHandleImpl, api::VncFailure>> started;
  startVnc("127.0.0.1", server.port(), std::nullopt, std::nullopt, false,
           [&](Outcome<VncHandleImpl, api::VncFailure> r) { started.emplace(std::move(r)); });
  ASSERT_TRUE(server.accept());
  ASSERT_TRUE(server.write(wire::as_bytes("RFB 003.008\n")));
  ASSERT_TRUE(server.read(12));
  ASSERT_TRUE(server.write(wire::Bytes{1, 1}));
  ASSERT_TRUE(server.read(1));
  ASSERT_TRUE(server.write(wire::Bytes{0, 0, 0, 0}));
  ASSERT_TRUE(server.read(1));
  ASSERT_TRUE(server.write(wire::Bytes{0, 4, 0,  2, 32, 24, 0, 1, 0, 255, 0,   255, 0,   255,
                                       0, 8, 16, 0, 0,  0,  0, 0, 0, 4,   'd', 'e', 's', 'k'}));
  ASSERT_TRUE(loop.run_until([&] { return started.has_value(); }));
  ASSERT_TRUE(*started);
  VncHandleImpl& handle = **started;
  EXPECT_EQ(handle.remoteName(), "desk");
  EXPECT_EQ(handle.screenWidth(), 4u);
  EXPECT_EQ(handle.screenHeight(), 2u);
  EXPECT_EQ(handle.waitingForPicture(), true);
  ASSERT_TRUE(server.read(44 + 20));  // pixel format, encodings, the first two update requests

  ASSERT_TRUE(handle.sendText("a"));
  EXPECT_EQ(server.read(16), (wire::Bytes{4, 1, 0, 0, 0, 0, 0, 0x61, 4, 0, 0, 0, 0, 0, 0, 0x61}));

  handle.dispose();
  EXPECT_TRUE(server.closed_by_client());
}

}  // namespace
}  // namespace varno::app
