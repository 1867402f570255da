// The own-device watch through its functions, against the test signalling server.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include <boost/asio/use_future.hpp>

#include "api/app/app_objects.h"
#include "api/join/start_join.h"
#include "api/own_devices/own_watch.h"
#include "api_bodies.h"
#include "protocol-rendezvous/body.h"
#include "session/signalling/testing/signal_test_support.h"

namespace varno::api {
namespace {

namespace net = boost::asio;
namespace v1 = rendezvous::v1;
using session::test::eventually;
using session::test::must;
using session::test::run_with_server;

net::awaitable<std::shared_ptr<OwnWatch>> open_watch(fixture::SignalServer& server) {
  auto call1 = start_own_watch(server.url(), "token-a", "linux", "1.0.4", true);
  auto watch = co_await std::move(call1);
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

// A call started now and left running; its answer is kept when it comes.
struct Pending {
  std::optional<std::expected<OwnEvent, ShareFailure>> answer;
};

net::awaitable<std::shared_ptr<Pending>> start_next_event(std::shared_ptr<OwnWatch> watch) {
  auto pending = std::make_shared<Pending>();
  auto executor = co_await net::this_coro::executor;
  auto call = OwnWatch_next_event(std::move(watch));
  net::co_spawn(executor, std::move(call),
                [pending](std::exception_ptr, std::expected<OwnEvent, ShareFailure> answer) {
                  pending->answer = std::move(answer);
                });
  co_return pending;
}

net::awaitable<std::expected<OwnEvent, ShareFailure>> answer_of(std::shared_ptr<Pending> pending) {
  EXPECT_TRUE(co_await eventually([&] { return pending->answer.has_value(); }));
  co_return pending->answer.value_or(std::unexpected(ShareFailure::unexpected));
}

using Joined = std::expected<std::shared_ptr<JoinHandle>, ShareFailure>;

// An ask of the own device `device_id`, started now and left running; its answer is kept when it comes.
net::awaitable<std::shared_ptr<std::optional<Joined>>> start_ask(fixture::SignalServer& server, std::string device_id) {
  auto joined = std::make_shared<std::optional<Joined>>();
  auto asking = join_own_device(JoinStart{server.url(), "token-b", "linux", "1.0.4"}, std::move(device_id),
                                std::vector<std::uint8_t>(32, 1), std::vector<std::uint8_t>(32, 2));
  auto executor = co_await net::this_coro::executor;
  net::co_spawn(executor, std::move(asking),
                [joined](std::exception_ptr, Joined answer) { *joined = std::move(answer); });
  co_return joined;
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
    api::app_objects().install_facts.set("device-a", false, "test");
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
    auto call2 = OwnWatch_next_event(watch);
    auto first = must(co_await std::move(call2), "first list");
    EXPECT_EQ(first, OwnEvent{.online = std::vector<std::string>{}});

    auto other = co_await other_device(server);
    auto call3 = OwnWatch_next_event(watch);
    auto listed = must(co_await std::move(call3), "second list");
    EXPECT_EQ(listed, OwnEvent{.online = std::vector<std::string>{"device-b"}});

    v1::AskOwnDevice ask;
    ask.set_device_id("device-a");
    must(other.send(std::move(ask)), "ask");
    auto call4 = OwnWatch_next_event(watch);
    auto asked = must(co_await std::move(call4), "ask");
    if (!asked.ask_id) {
      ADD_FAILURE() << "no ask id";
      co_return;
    }
    EXPECT_EQ(asked.from_device_id, std::optional<std::string>("device-b"));
    EXPECT_FALSE(asked.online || asked.entry_id || asked.notice || asked.to_device_id);

    // The decline goes out from within the next call, which then waits for news.
    auto call5 = OwnWatch_decline(watch, *asked.ask_id);
    EXPECT_TRUE((co_await std::move(call5)).has_value());
    auto step1 = start_next_event(watch);
    auto waiting = co_await std::move(step1);
    // The asking device hears the refusal (after the online lists it watches).
    for (;;) {
      auto heard = co_await other.receive();
      if (heard) continue;
      EXPECT_EQ(heard.error().kind(), session::SessionError::Kind::Server);
      break;
    }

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
    auto step2 = answer_of(waiting);
    auto noticed = must(co_await std::move(step2), "notice");
    EXPECT_EQ(noticed, (OwnEvent{.from_device_id = "device-b", .entry_id = "entry-2", .notice = "locked",
                                 .to_device_id = "device-c"}));
    for (const char* id : {"entry-5", "entry--1"}) {
      auto call6 = OwnWatch_next_event(watch);
      auto unknown = must(co_await std::move(call6), "unknown notice");
      EXPECT_EQ(unknown.entry_id, std::optional<std::string>(id));
      EXPECT_EQ(unknown.notice, std::optional<std::string>("unknown"));
    }
    auto call7 = OwnWatch_close(watch);
    co_await std::move(call7);
  });
  const std::string log = log_text(log_path);
  EXPECT_NE(log.find(" own-ask: asked "), std::string::npos) << log;
  EXPECT_NE(log.find(" from device-b\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" own-ask: decline "), std::string::npos) << log;
}

// An asked device that cannot take the ask now declines it: the asking device hears that the device is busy, and
// nothing of a code or a link, which an ask of an own device has none of.
TEST_F(OwnWatchTest, AnAskTheDeviceDeclinesFailsAsBusy) {
  run_with_server([](fixture::SignalServer& server) -> net::awaitable<void> {
    auto watch = co_await open_watch(server);
    auto call19 = OwnWatch_next_event(watch);
    must(co_await std::move(call19), "first list");

    auto step8 = start_ask(server, "device-a");
    auto joined = co_await std::move(step8);
    std::optional<std::string> ask_id;
    while (!ask_id) {
      auto call20 = OwnWatch_next_event(watch);
      ask_id = must(co_await std::move(call20), "ask").ask_id;
    }
    auto call21 = OwnWatch_decline(watch, *ask_id);
    EXPECT_TRUE((co_await std::move(call21)).has_value());
    // The decline goes out from within the next call.
    auto step7 = start_next_event(watch);
    co_await std::move(step7);
    EXPECT_TRUE(co_await eventually([&] { return joined->has_value(); }));
    if (joined->has_value()) EXPECT_EQ(**joined, std::unexpected(ShareFailure::busy));
    auto call22 = OwnWatch_close(watch);
    co_await std::move(call22);
  });
}

// An asked device whose connection ends before it answers (its program was killed, or it lost the network) can no
// longer answer: the asking device hears that the device is not reached, and its ask ends.
TEST_F(OwnWatchTest, AnAskWhoseDeviceGoesFailsAsNotAvailable) {
  run_with_server([](fixture::SignalServer& server) -> net::awaitable<void> {
    std::optional<session::SignalConnection> asked(co_await other_device(server));
    auto step9 = start_ask(server, "device-b");
    auto joined = co_await std::move(step9);
    for (;;) {
      auto heard = must(co_await asked->receive(), "the ask");
      if (heard.has_own_device_asked()) break;
    }
    asked.reset();
    EXPECT_TRUE(co_await eventually([&] { return joined->has_value(); }));
    if (joined->has_value()) EXPECT_EQ(**joined, std::unexpected(ShareFailure::notAvailable));
  });
}

TEST_F(OwnWatchTest, CloseEndsAWaitingCallAndEveryLaterOne) {
  run_with_server([](fixture::SignalServer& server) -> net::awaitable<void> {
    auto watch = co_await open_watch(server);
    auto call8 = OwnWatch_next_event(watch);
    must(co_await std::move(call8), "first list");
    auto step3 = start_next_event(watch);
    auto waiting = co_await std::move(step3);
    co_await async::sleep_for(std::chrono::milliseconds(20));
    auto call9 = OwnWatch_close(watch);
    co_await std::move(call9);
    auto step4 = answer_of(waiting);
    EXPECT_EQ(co_await std::move(step4), std::unexpected(ShareFailure::cancelled));
    auto call10 = OwnWatch_next_event(watch);
    EXPECT_EQ(co_await std::move(call10), std::unexpected(ShareFailure::cancelled));
    auto call11 = OwnWatch_decline(watch, "late");
    EXPECT_EQ(co_await std::move(call11), std::unexpected(ShareFailure::network));
    auto call12 = OwnWatch_close(watch);
    co_await std::move(call12);
    EXPECT_TRUE(co_await eventually([&] { return server.close_state(1).closed; }));
  });
}

TEST_F(OwnWatchTest, DeclinesNeverWaitForACallThatDoesNotCome) {
  run_with_server([](fixture::SignalServer& server) -> net::awaitable<void> {
    auto watch = co_await open_watch(server);
    auto call13 = OwnWatch_next_event(watch);
    must(co_await std::move(call13), "first list");
    for (int i = 0; i < 6; ++i) {
      auto call14 = OwnWatch_decline(watch, "ask-" + std::to_string(i));
      EXPECT_TRUE((co_await std::move(call14)).has_value()) << i;
    }
    // The fifth found the queue full with nobody taking from it, and sent the four that waited.
    auto declines = [&] { return server.received_of(v1::Envelope::kDeclineOwnAsk).size(); };
    EXPECT_TRUE(co_await eventually([&] { return declines() == 4; }));
    // A waiting call sends the rest.
    auto step5 = start_next_event(watch);
    auto waiting = co_await std::move(step5);
    EXPECT_TRUE(co_await eventually([&] { return declines() == 6; }));
    auto call15 = OwnWatch_close(watch);
    co_await std::move(call15);
    auto step6 = answer_of(waiting);
    EXPECT_EQ(co_await std::move(step6), std::unexpected(ShareFailure::cancelled));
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
      auto call16 = start_own_watch(server.url(), "t", "linux", "1", true);
      EXPECT_EQ(co_await std::move(call16), std::unexpected(c.failure))
          << c.code;
    }
    auto watch = co_await open_watch(server);
    auto call17 = OwnWatch_next_event(watch);
    must(co_await std::move(call17), "first list");
    server.drop(server.clients());
    for (int i = 0; i < 2; ++i) {
      auto call18 = OwnWatch_next_event(watch);
      EXPECT_EQ(co_await std::move(call18), std::unexpected(ShareFailure::network));
    }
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
