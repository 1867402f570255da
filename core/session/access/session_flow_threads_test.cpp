// The whole road on a runtime of several threads, as the core runs it: the sharer waits for the request and
// approves while the viewer joins and asks, each side's tasks on whichever thread is free, up to the first-frame
// report and the end of the session.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "session/access/testing/session_flow_test_support.h"
#include "session/running/testing/idle_notices.h"

namespace varno::session::inline access {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using namespace net::experimental::awaitable_operators;
using fixture::SignalServer;
using test::must;

net::awaitable<SessionResult<SharerSession>> sharer_side(OpenShare share, FlowSettings settings) {
  auto pending = must(co_await share.wait_for_request(), "wait for request");
  co_return co_await approve_access(std::move(share), std::move(pending), true, true, settings);
}

net::awaitable<AccessOutcome> viewer_side(std::string url, JoinLink link, FlowSettings settings) {
  JoinTarget target = std::move(link);
  auto joined = must(co_await join_share(url, test::identity("viewer-device"), test::plain_settings, std::move(target)),
                     "join");
  auto stop = std::make_shared<async::Wake>();
  const auto me = test::viewer_me();
  co_return co_await request_access(std::move(joined), me, std::nullopt, stop, settings);
}

// Each side runs on a strand of its own, as the API must run them: the flows race branches with the awaitable
// operators, which a coroutine may do only where its steps never run at once.
net::awaitable<void> whole_road(net::io_context& io, SignalServer& server) {
  const auto settings = test::quick_settings();
  auto share = co_await test::registered_share(server);
  const JoinLink link = test::link_of(share);
  auto sharer_run = test::on_own_strand(io, sharer_side(std::move(share), settings));
  auto viewer_run = test::on_own_strand(io, viewer_side(server.url(), link, settings));
  auto [sharer_side_result, viewer_side_result] = co_await (std::move(sharer_run) && std::move(viewer_run));
  auto& sharer = *sharer_side_result;
  auto& viewer = *viewer_side_result;
  if (!sharer || !std::holds_alternative<ViewerSession>(viewer)) {
    ADD_FAILURE() << "no sessions";
    co_return;
  }
  auto& viewer_session = std::get<ViewerSession>(viewer);
  share::v1::ControlMessage report;
  report.mutable_first_frame_received();
  EXPECT_TRUE(co_await test::send_control(viewer_session.parts.control_sender, std::move(report)));
  auto frame_wakes = test::idle_first_frame_notices();
  const auto first_frame = co_await sharer->wait_for_first_frame(frame_wakes);
  EXPECT_EQ(first_frame.index(), 0u);
  EXPECT_TRUE(co_await ViewerSession::end(std::move(viewer_session), 0));
  auto end_wakes = test::idle_sharer_end_notices();
  const auto ended = co_await sharer->wait_until_ended(end_wakes);
  EXPECT_EQ(ended, (WaitOutcome<EndCode, SharerEndNotice>(EndCode{0})));
}

TEST(SessionFlowThreads, TheWholeRoadOnSeveralThreads) {
  net::io_context io;
  auto work = net::make_work_guard(io);
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) threads.emplace_back([&io] { io.run(); });
  std::promise<std::exception_ptr> done;
  {
    SignalServer server(io.get_executor(), test::relay_forced({.no_forwarding = true, .refused_links = true}));
    net::co_spawn(net::make_strand(io), test::then_settle(whole_road(io, server)),
                  [&done](std::exception_ptr failure) { done.set_value(failure); });
    auto finished = done.get_future();
    // Only catches a road that never ends: a sanitised build on a busy machine takes several seconds.
    const bool in_time = finished.wait_for(60s) == std::future_status::ready;
    EXPECT_TRUE(in_time) << "the road did not end in time";
    io.stop();
    for (auto& thread : threads) thread.join();
    if (in_time && finished.get()) ADD_FAILURE() << "the scenario threw";
  }
}

}  // namespace
}  // namespace varno::session::access
