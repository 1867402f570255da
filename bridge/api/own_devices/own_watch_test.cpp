// The own-device watch through its functions, against the test signalling server.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <boost/asio/use_future.hpp>

#include "api/own_devices/own_watch.h"
#include "api_bodies.h"
#include "install/install_facts.h"
#include "protocol-rendezvous/body.h"
#include "session/signal_test_support.h"

namespace varno::api {
namespace {

namespace net = boost::asio;
namespace v1 = rendezvous::v1;
using session::test::eventually;
using session::test::must;
using session::test::run_with_server;

net::awaitable<std::shared_ptr<OwnWatch>> open_watch(fixture::SignalServer& server) {
  auto watch = co_await start_own_watch(server.url(), "token-a", "linux", "1.0.4", true);
  EXPECT_TRUE(watch.has_value());
  co_return watch ? *watch : nullptr;
}

// Another device of the account, watching too.
net::awaitable<session::SignalConnection> other_device(fixture::SignalServer& server) {
  auto other = must(co_await session::SignalConnection::connect(server.url(), session::test::identity("device-b")),
                    "other device");
  v1::WatchOwnDevices watch;
  watch.set_can_be_asked(true);
  must(other.send(std::move(watch)), "watch");
  co_return other;
}

std::string log_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

class OwnWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_path = ::testing::TempDir() + "own_watch_log_" + std::to_string(::getpid());
    std::remove(log_path.c_str());
    ::setenv("VARNO_DEBUG_LOG", log_path.c_str(), 1);
    install::set_install_facts("device-a", false, "test");
  }
  void TearDown() override {
    ::unsetenv("VARNO_DEBUG_LOG");
    std::remove(log_path.c_str());
  }
  std::string log_path;
};

TEST_F(OwnWatchTest, OnlineAskDeclineAndNotices) {
  run_with_server([this](fixture::SignalServer& server) -> net::awaitable<void> {
    auto watch = co_await open_watch(server);
    auto first = must(co_await OwnWatch_next_event(watch), "first list");
    EXPECT_EQ(first, OwnEvent{.online = std::vector<std::string>{}});

    auto other = co_await other_device(server);
    auto listed = must(co_await OwnWatch_next_event(watch), "second list");
    EXPECT_EQ(listed, OwnEvent{.online = std::vector<std::string>{"device-b"}});

    v1::AskOwnDevice ask;
    ask.set_device_id("device-a");
    must(other.send(std::move(ask)), "ask");
    auto asked = must(co_await OwnWatch_next_event(watch), "ask");
    if (!asked.ask_id) {
      ADD_FAILURE() << "no ask id";
      co_return;
    }
    EXPECT_EQ(asked.from_device_id, std::optional<std::string>("device-b"));
    EXPECT_FALSE(asked.online || asked.entry_id || asked.notice || asked.to_device_id);

    // The decline goes out from within the next call, which then waits for news.
    EXPECT_TRUE((co_await OwnWatch_decline(watch, *asked.ask_id)).has_value());
    auto waiting = net::co_spawn(co_await net::this_coro::executor, OwnWatch_next_event(watch), net::use_awaitable);
    auto refusal = co_await other.receive();
    EXPECT_TRUE(!refusal && refusal.error().kind() == session::SessionError::Kind::Server);

    for (std::int32_t kind : {2, 5, -1}) {
      v1::OwnDeviceNotice notice;
      notice.set_entry_id("entry-" + std::to_string(kind));
      notice.set_kind(kind);
      notice.set_from_device_id("device-b");
      notice.set_to_device_id("device-c");
      server.notify_own_devices(notice);
    }
    // Other bodies and the server's errors bring no news.
    server.send(1, rendezvous::with_body(v1::HelloOk()));
    auto noticed = must(co_await std::move(waiting), "notice");
    EXPECT_EQ(noticed, (OwnEvent{.from_device_id = "device-b", .entry_id = "entry-2", .notice = "locked",
                                 .to_device_id = "device-c"}));
    for (const char* id : {"entry-5", "entry--1"}) {
      auto unknown = must(co_await OwnWatch_next_event(watch), "unknown notice");
      EXPECT_EQ(unknown.entry_id, std::optional<std::string>(id));
      EXPECT_EQ(unknown.notice, std::optional<std::string>("unknown"));
    }
    co_await OwnWatch_close(watch);
  });
  const std::string log = log_text(log_path);
  EXPECT_NE(log.find(" own-ask: asked "), std::string::npos) << log;
  EXPECT_NE(log.find(" from device-b\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" own-ask: decline "), std::string::npos) << log;
}

TEST_F(OwnWatchTest, CloseEndsAWaitingCallAndEveryLaterOne) {
  run_with_server([](fixture::SignalServer& server) -> net::awaitable<void> {
    auto watch = co_await open_watch(server);
    must(co_await OwnWatch_next_event(watch), "first list");
    auto waiting = net::co_spawn(co_await net::this_coro::executor, OwnWatch_next_event(watch), net::use_awaitable);
    co_await session::test::sleep_for(std::chrono::milliseconds(20));
    co_await OwnWatch_close(watch);
    EXPECT_EQ(co_await std::move(waiting), std::unexpected(ShareFailure::cancelled));
    EXPECT_EQ(co_await OwnWatch_next_event(watch), std::unexpected(ShareFailure::cancelled));
    EXPECT_EQ(co_await OwnWatch_decline(watch, "late"), std::unexpected(ShareFailure::network));
    co_await OwnWatch_close(watch);
    EXPECT_TRUE(co_await eventually([&] { return server.close_state(1).closed; }));
  });
}

TEST_F(OwnWatchTest, DeclinesNeverWaitForACallThatDoesNotCome) {
  run_with_server([](fixture::SignalServer& server) -> net::awaitable<void> {
    auto watch = co_await open_watch(server);
    must(co_await OwnWatch_next_event(watch), "first list");
    for (int i = 0; i < 6; ++i)
      EXPECT_TRUE((co_await OwnWatch_decline(watch, "ask-" + std::to_string(i))).has_value()) << i;
    // The fifth found the queue full with nobody taking from it, and sent the four that waited.
    auto declines = [&] { return server.received_of(v1::Envelope::kDeclineOwnAsk).size(); };
    EXPECT_TRUE(co_await eventually([&] { return declines() == 4; }));
    // A waiting call sends the rest.
    auto waiting = net::co_spawn(co_await net::this_coro::executor, OwnWatch_next_event(watch), net::use_awaitable);
    EXPECT_TRUE(co_await eventually([&] { return declines() == 6; }));
    co_await OwnWatch_close(watch);
    EXPECT_EQ(co_await std::move(waiting), std::unexpected(ShareFailure::cancelled));
  });
}

TEST_F(OwnWatchTest, FailuresOfTheServer) {
  run_with_server([](fixture::SignalServer& server) -> net::awaitable<void> {
    struct Case {
      std::int32_t code;
      ShareFailure failure;
    };
    for (auto c : {Case{2, ShareFailure::notAvailable}, Case{5, ShareFailure::signInRequired},
                   Case{7, ShareFailure::updateRequired}, Case{4, ShareFailure::unexpected}}) {
      server.fail_next(v1::Envelope::kHello, {.kind = fixture::SignalFault::Kind::error, .error_code = c.code});
      EXPECT_EQ(co_await start_own_watch(server.url(), "t", "linux", "1", true), std::unexpected(c.failure))
          << c.code;
    }
    auto watch = co_await open_watch(server);
    must(co_await OwnWatch_next_event(watch), "first list");
    server.drop(server.clients());
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(co_await OwnWatch_next_event(watch), std::unexpected(ShareFailure::network));
  });
  EXPECT_EQ(
      [] {
        net::io_context io;
        auto done = net::co_spawn(io, start_own_watch("ws://127.0.0.1:1/", "t", "linux", "1", true), net::use_future);
        io.run();
        return done.get().error();
      }(),
      ShareFailure::network);
}

}  // namespace
}  // namespace varno::api
