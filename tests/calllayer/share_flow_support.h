#pragma once
// What the sharing tests share: the test signalling server as a process of its own, and port calls whose
// answers the test's loop collects.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "api_client.h"
#include "calllayer_test_support.h"
#include "signal_server_process.h"
#include "xvfb.h"

namespace varno::app::test_share {

// A port call's answer, once the loop has delivered it.
template <class T, class F>
class Pending {
 public:
  Done<T, F> done() {
    return [slot = slot_](Outcome<T, F> r) { slot->emplace(std::move(r)); };
  }
  [[nodiscard]] bool ready() const { return slot_->has_value(); }
  Outcome<T, F> get(test::TestLoop& loop) {
    EXPECT_TRUE(loop.run_until([this] { return ready(); })) << "no answer came";
    if (!ready()) return std::unexpected(typename CallErrorOf<F>::type(CallLayerPanic{"no answer"}));
    return std::move(**slot_);
  }

 private:
  std::shared_ptr<std::optional<Outcome<T, F>>> slot_ = std::make_shared<std::optional<Outcome<T, F>>>();
};

// The failure of an answer, or none for a success or a call-layer panic.
template <class T, class E>
std::optional<std::variant_alternative_t<0, E>> failure_of(const std::expected<T, E>& outcome) {
  using F = std::variant_alternative_t<0, E>;
  if (outcome) return std::nullopt;
  if (auto* f = std::get_if<F>(&outcome.error())) return *f;
  ADD_FAILURE() << "the call layer panicked: " << std::get<CallLayerPanic>(outcome.error()).text;
  return std::nullopt;
}

inline api::PeerInfo sharer_me() {
  return api::PeerInfo{.typed_name = "Somchai", .kind = "laptop", .os = "Linux", .app_version = "1.0.4",
                       .device_name = "somchai-pc", .photo = {0xff, 0xd8}, .staff_badge = ""};
}

inline api::PeerInfo viewer_me() {
  return api::PeerInfo{.typed_name = "Noy", .kind = "phone", .os = "Linux", .app_version = "1.0.4",
                       .device_name = "noy-phone", .photo = {}, .staff_badge = ""};
}

using F = api::ShareFailure;

// Both sides in this process, over the one core and loop of the process.
class ShareFlowFixture : public ::testing::Test {
 protected:
  // One core, one loop and one X server (the sharer's screen) serve every test of the process.
  void SetUp() override {
    static const std::optional<platform::test_support::Xvfb> display = platform::test_support::Xvfb::start(640, 480);
    ASSERT_TRUE(display) << "no X server";
    static bool started = false;
    if (started) return;
    started = true;
    ::setenv("DISPLAY", display->name().c_str(), 1);
    test::init_core(test::real_core, loop_);
  }

  ShareHandleImpl start_share() {
    Pending<ShareHandleImpl, F> started;
    startShare(server_.url(), "", "linux", sharer_me(), started.done());
    auto share = started.get(loop_);
    if (!share) throw std::runtime_error("the share did not start");
    return std::move(*share);
  }

  Outcome<JoinHandleImpl, F> start_join(const std::string& code_or_link) {
    Pending<JoinHandleImpl, F> joined;
    startJoin(server_.url(), "", "linux", "1.0.4", code_or_link, joined.done());
    return joined.get(loop_);
  }

  // A viewer that joined by link and asked for access, and the sharer that sees its request.
  struct Asked {
    ShareHandleImpl share;
    JoinHandleImpl join;
    Pending<bool, F> access;
  };
  Asked asked() {
    auto share = start_share();
    Pending<api::PeerInfo, F> request;
    share.waitForRequest(request.done());
    auto join = start_join(*share.link());
    if (!join) throw std::runtime_error("the join failed");
    Asked a{std::move(share), std::move(*join), {}};
    a.join.requestAccess(viewer_me(), a.access.done());
    auto requester = request.get(loop_);
    if (!requester) throw std::runtime_error("no request came");
    EXPECT_EQ(requester->typed_name, "Noy");
    EXPECT_EQ(requester->device_name, "noy-phone");
    return a;
  }

  // Approved with control: the viewer is in.
  void approve(Asked& a) {
    Pending<api::ConnectionPath, F> approved;
    a.share.approve(true, false, approved.done());
    const auto path = approved.get(loop_);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, api::ConnectionPath::direct);
    const auto access = a.access.get(loop_);
    ASSERT_TRUE(access);
    EXPECT_TRUE(*access);
  }

  // Both sides' waits for the session's end; the session's control messages are read while they run.
  struct Ends {
    Pending<void, F> sharer;
    Pending<void, F> viewer;
  };
  Ends wait_for_ends(Asked& a) {
    Ends ends;
    a.share.waitUntilEnded(ends.sharer.done());
    a.join.waitUntilEnded(ends.viewer.done());
    return ends;
  }

  test::TestLoop& loop_ = test::TestLoop::get();
  test::SignalServerProcess server_{VARNO_SIGNAL_SERVER_PATH};
};

}  // namespace varno::app::test_share
