// The UI's typed wrappers and counted handles over the test core, and every id of the table routed once in
// its mode.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "api_catalogue.h"
#include "api_client.h"
#include "calllayer/session_starts.h"
#include "calllayer/client_call.h"
#include "calllayer_test_support.h"

namespace varno::app {
namespace {

class CallLayerClient : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CoreLib::get().exports() == nullptr) test::init_core(test::test_core, loop);
  }

  // Waits on the test loop for a port call's outcome.
  template <class T, class F, class Call>
  Outcome<T, F> wait(Call call) {
    std::optional<Outcome<T, F>> outcome;
    call([&](Outcome<T, F> r) { outcome.emplace(std::move(r)); });
    EXPECT_TRUE(loop.run_until([&] { return outcome.has_value(); }));
    return std::move(*outcome);
  }

  ShareHandleImpl share(std::string typed_name = "") {
    auto r = wait<ShareHandleImpl, api::ShareFailure>([&](auto done) {
      startShare(api::PeerInfo{.typed_name = typed_name}, std::move(done));
    });
    EXPECT_TRUE(r);
    return std::move(*r);
  }

  JoinHandleImpl join() {
    auto r = wait<JoinHandleImpl, api::ShareFailure>(
        [&](auto done) { startJoin("", "1.0.4", "123456789012", std::move(done)); });
    EXPECT_TRUE(r);
    return std::move(*r);
  }

  test::TestLoop& loop = test::TestLoop::get();
  test::TestCore core;
};

TEST_F(CallLayerClient, HandlesCountTheirReferencesAcrossCalls) {
  ShareHandleImpl s = share("Ann");
  EXPECT_EQ(core.last("start_share"), 1);
  EXPECT_EQ(s.size_hint(), 1024);
  EXPECT_EQ(core.references("ShareHandle", s.id()), 1u);

  auto request = wait<api::PeerInfo, api::ShareFailure>([&](auto done) { s.waitForRequest(std::move(done)); });
  ASSERT_TRUE(request);
  EXPECT_EQ(request->typed_name, "Ann");
  EXPECT_EQ(core.references("ShareHandle", s.id()), 1u);

  // Each files() is a new object with a reference of its own.
  auto first = s.files();
  auto second = s.files();
  ASSERT_TRUE(first && *first && second && *second);
  EXPECT_NE((*first)->id(), (*second)->id());
  const int live = core.live_objects();
  first->reset();
  EXPECT_EQ(core.live_objects(), live - 1);
  EXPECT_EQ((*second)->isOpen(), true);

  // A disposed handle fails without reaching the core.
  const int opened = core.calls("FileHandle_is_open");
  const std::uint64_t id = (*second)->id();
  (*second)->dispose();
  auto after = (*second)->isOpen();
  ASSERT_FALSE(after);
  EXPECT_NE(after.error().text.find("FileHandle was used after being disposed"), std::string::npos);
  EXPECT_EQ(core.calls("FileHandle_is_open"), opened);
  EXPECT_EQ(core.references("FileHandle", id), 0u);
}

TEST_F(CallLayerClient, ADisposedHandleStillGetsItsPendingReply) {
  JoinHandleImpl j = join();
  const std::uint64_t id = j.id();
  std::optional<Outcome<void, api::ShareFailure>> ended;
  j.waitUntilEnded([&](Outcome<void, api::ShareFailure> r) { ended.emplace(std::move(r)); });
  while (core.calls("JoinHandle_wait_until_ended") == 0) std::this_thread::yield();
  EXPECT_EQ(core.references("JoinHandle", id), 2u);  // the UI's and the call's

  j.dispose();
  EXPECT_EQ(core.references("JoinHandle", id), 1u);
  EXPECT_EQ(core.live_objects(), 1);

  core.end_waits();
  ASSERT_TRUE(loop.run_until([&] { return ended.has_value(); }));
  EXPECT_TRUE(*ended);
  // The call gave its reference back before its reply was posted, and the object went with it.
  EXPECT_EQ(core.references("JoinHandle", id), 0u);
  EXPECT_EQ(core.live_objects(), 0);
}

TEST_F(CallLayerClient, FailuresAndPanicsReachTheCaller) {
  ShareHandleImpl s = share("fail");
  auto stopped = wait<void, api::ShareFailure>([&](auto done) { s.stop(std::move(done)); });
  ASSERT_FALSE(stopped);
  ASSERT_TRUE(std::holds_alternative<api::ShareFailure>(stopped.error()));
  EXPECT_EQ(std::get<api::ShareFailure>(stopped.error()), api::ShareFailure::rateLimited);

  auto problem = unattendedPasswordProblem("short", {"ann"});
  ASSERT_TRUE(problem);
  EXPECT_EQ(*problem, api::UnattendedSetFailure::tooShort);

  auto panicked = wait<bool, NoFailure>([&](auto done) { accountSecretWrite("fault", std::move(done)); });
  ASSERT_FALSE(panicked);
  EXPECT_NE(panicked.error().text.find("asked to fault"), std::string::npos);
  // init_app turned backtraces on: the fault's text carries where it was raised.
  EXPECT_NE(panicked.error().text.find("backtrace:"), std::string::npos);
}

TEST_F(CallLayerClient, NewIdsSkipIdsStillLiveAfterTheCounterWraps) {
  ShareHandleImpl first = share();
  core.set_next_id("ShareHandle", 0x7FFFFFD0);
  ShareHandleImpl last = share();
  EXPECT_EQ(last.id(), 0x7FFFFFD0u);
  // The counter starts at 1 again and passes over the live first id (1 in a process of its own).
  ShareHandleImpl wrapped = share();
  EXPECT_NE(wrapped.id(), first.id());
  EXPECT_LE(wrapped.id(), first.id() + 1);
  EXPECT_EQ(core.references("ShareHandle", first.id()), 1u);
}

TEST_F(CallLayerClient, EveryIdIsRoutedOnceInItsMode) {
  // One live object of each handle type to call methods on.
  ShareHandleImpl s = share();
  JoinHandleImpl j = join();
  auto files = s.files();
  ASSERT_TRUE(files && *files);
  auto watch = wait<OwnWatchImpl, api::ShareFailure>(
      [&](auto done) { startOwnWatch("", "1.0.4", std::move(done)); });
  auto vnc = wait<VncHandleImpl, api::VncFailure>(
      [&](auto done) { startVnc("10.0.0.2", 5900, std::nullopt, std::string(), false, std::move(done)); });
  ASSERT_TRUE(watch && vnc);
  const std::map<std::string_view, std::uint64_t> handles = {
      {"ShareHandle", s.id()}, {"JoinHandle", j.id()}, {"FileHandle", (**files).id()},
      {"OwnWatch", watch->id()}, {"VncHandle", vnc->id()}};
  core.end_waits();  // the test core's wait_until_ended answers at once

  std::set<std::int32_t> routed;
  for (const api::FunctionInfo& f : api::function_catalogue()) {
    SCOPED_TRACE(f.name);
    test::Message message;
    if (!f.self_handle.empty()) {
      const std::uint64_t id = handles.at(f.self_handle);
      CoreLib::get().handle_functions(std::string(f.self_handle).c_str()).increment(id);
      message.u64(id);
    }
    message.raw(f.sample_arguments);
    wire::Bytes reply;
    std::string posted_on;
    if (f.mode == api::Mode::sync) {
      reply = call_sync_raw(f.id, message).value();
    } else {
      bool answered = false;
      call_port_raw(f.id, message, [&](wire::Bytes r) {
        reply = std::move(r);
        posted_on = loop.posted_on();
        answered = true;
      });
      ASSERT_TRUE(loop.run_until([&] { return answered; }));
      EXPECT_EQ(posted_on, f.mode == api::Mode::normal ? "varno-pool" : "varno-async");
    }
    // Either the test core's own body answered, or the weak body of exactly this function did.
    ASSERT_FALSE(reply.empty());
    if (reply[0] == 3) {
      EXPECT_EQ(test::fault_text(reply), std::string(f.name) + " is not available in this build");
    }
    routed.insert(f.id);
  }
  EXPECT_EQ(routed.size(), 123u);
  EXPECT_EQ(core.thread("open_readiness_settings"), "varno-pool");
  EXPECT_EQ(core.thread("windows_installs_from_afar"), "varno-async");
  EXPECT_EQ(core.thread("ask_note"), test::thread_name());
  EXPECT_EQ(core.thread("FileHandle_next_update"), test::thread_name()) << "an async body is called by the asker";
  // Every call gave its reference back.
  for (const auto& [type, id] : handles) EXPECT_EQ(core.references(std::string(type).c_str(), id), 1u) << type;
}

}  // namespace
}  // namespace varno::app
