// Both sides' media step on a runtime of several threads, as the core runs it: the race's tasks, the blocking
// public-address query, the keep-alive task and the QUIC endpoints' strands all meet on different threads.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "async/testing/held_clock.h"
#include "protocol-share/secure/testing/paired_sessions.h"
#include "session/media/media_step.h"
#include "session/media/testing/media_test_support.h"

namespace varno::session::media {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using namespace net::experimental::awaitable_operators;
using fixture::SignalServer;

// Each side runs on a strand of its own, as every caller of the media step must: its waits race branches with
// the awaitable operators, which a coroutine may do only where its steps never run at once.
net::awaitable<void> both_sides(net::io_context& io, SignalServer& server, MediaSettings settings,
                                MediaPath expected) {
  auto g = co_await test::granted(server);
  auto sessions = varno::test::paired_sessions(g.join_id);
  auto viewer = test::on_own_strand(io, connect_viewer(g.viewer, g.join_id, g.viewer_grant, sessions.viewer, settings));
  auto sharer = test::on_own_strand(
      io, connect_sharer(g.sharer, g.join_id, g.sharer_grant, sessions.sharer, PeerInput::refused, settings));
  auto [viewer_step, sharer_step] = co_await (std::move(viewer) && std::move(sharer));
  auto& v = *viewer_step;
  auto& s = *sharer_step;
  if (!v || !s) {
    ADD_FAILURE() << "no media session";
    co_return;
  }
  EXPECT_EQ(v->path, expected);
  share::v1::ControlMessage hello;
  hello.mutable_hello()->set_protocol_minor(6);
  std::vector<share::v1::ControlMessage> messages{hello};
  EXPECT_TRUE(co_await v->control_sender->send(std::move(messages)));
  auto received = co_await s->control_reader.read_message<share::v1::ControlMessage>(secure::control_message_limit);
  EXPECT_TRUE(received && received->hello().protocol_minor() == 6);
}

void run_on_threads(SignalServer::Options options, MediaSettings settings, MediaPath expected) {
  net::io_context io;
  auto work = net::make_work_guard(io);
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) threads.emplace_back([&io] { io.run(); });
  std::promise<std::exception_ptr> done;
  {
    SignalServer server(io.get_executor(), std::move(options));
    net::co_spawn(net::make_strand(io), test::then_settle(both_sides(io, server, std::move(settings), expected)),
                  [&done](std::exception_ptr failure) { done.set_value(failure); });
    auto finished = done.get_future();
    // Only a guard against a hang: under the race checker on a loaded machine the step takes several times its
    // usual few seconds, so the bound leaves wide room.
    const bool in_time = finished.wait_for(60s) == std::future_status::ready;
    EXPECT_TRUE(in_time) << "the media step did not finish in time";
    io.stop();
    for (auto& thread : threads) thread.join();
    if (in_time && finished.get()) ADD_FAILURE() << "the scenario threw";
  }
}

// Every path is open; the relays are held back until the race ends, so the direct connection wins however long
// its set-up takes under the race checker.
TEST(MediaStepThreads, DirectQuic) {
  SignalServer::Options options;
  options.embed_relay = true;
  MediaSettings settings;
  settings.clock = std::make_shared<varno::test::HeldClock>();
  run_on_threads(std::move(options), std::move(settings), MediaPath::direct_quic);
}

// Only the relay link can win: the relay forwards nothing and no side names a candidate.
TEST(MediaStepThreads, RelayLink) {
  SignalServer::Options options;
  options.embed_relay = true;
  options.relay_udp.forward = false;
  options.strip_candidates = true;
  MediaSettings settings;
  settings.relay_quic_hold = 300ms;
  settings.relay_link_hold = 600ms;
  run_on_threads(std::move(options), std::move(settings), MediaPath::relay_link);
}

}  // namespace
}  // namespace varno::session::media
