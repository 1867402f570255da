// The time from the sharer's approval to the viewer holding Welcome (its access request returning), on the
// direct path over loopback through the test signalling server, with the relay's forwarding and links off so
// that only the direct QUIC connection can win. The median over the runs is printed as a time and as a ratio
// to the 100 ms goal.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

#include "async/clock.h"
#include "async/task_group.h"
#include "async/wake.h"
#include "fixtures/signal_server.h"
#include "session/access/approve_access.h"
#include "session/sharing/open_share.h"
#include "session/access/request_access.h"
#include "session/running/sharer_session.h"

namespace {

namespace net = boost::asio;
namespace async = varno::async;
using namespace varno::session;
using Clock = std::chrono::steady_clock;

constexpr double goal_ms = 100.0;

HelloIdentity identity(std::string install_id) {
  return HelloIdentity{.app_version = "1.2.3",
                       .platform = "linux",
                       .access_token = "token-abc",
                       .install_id = std::move(install_id),
                       .new_install = false,
                       .install_source = "store"};
}

template <class T>
T must(std::expected<T, SessionError> result, const char* step) {
  if (!result) throw std::runtime_error(std::string(step) + ": " + result.error().text());
  return std::move(*result);
}

// The access request, with the moment it returned.
struct Asking {
  std::optional<AccessOutcome> outcome;
  Clock::time_point returned;
};

// One share from registering to both running sessions; the time from the approval to the viewer's Welcome.
net::awaitable<Clock::duration> one_session(varno::fixture::SignalServer& server) {
  const auto executor = co_await net::this_coro::executor;
  const SignalSettings signal;
  const FlowSettings settings;
  const PeerInfo sharer_me{.name = "Somchai"};
  auto share = must(co_await register_share(server.url(), identity("sharer"), signal, sharer_me, std::nullopt),
                    "register");
  std::optional<std::expected<PendingRequest, SessionError>> pending;
  async::TaskGroup tasks(executor);
  tasks.spawn([](OpenShare& s, auto& out) -> net::awaitable<void> {
    out.emplace(co_await s.wait_for_request());
  }(share, pending));
  const JoinTarget target = JoinLink{.session_id = share.routes().session_id, .secret = share.routes().link_secret};
  auto joined = must(co_await join_share(server.url(), identity("viewer"), signal, target), "join");

  const PeerInfo viewer_me{.name = "Noy"};
  auto asking = std::make_shared<Asking>();
  auto stop = std::make_shared<async::Wake>();
  tasks.spawn([](auto request, std::shared_ptr<Asking> out) -> net::awaitable<void> {
    out->outcome.emplace(co_await std::move(request));
    out->returned = Clock::now();
  }(request_access(std::move(joined), viewer_me, std::nullopt, stop, settings), asking));
  while (!pending) co_await async::sleep_for(std::chrono::milliseconds(1));
  auto request = must(std::move(*pending), "wait for request");

  const auto approved_at = Clock::now();
  auto sharer = must(co_await approve_access(std::move(share), std::move(request), true, true, settings),
                     "approve");
  while (!asking->outcome) co_await async::sleep_for(std::chrono::milliseconds(1));
  if (!std::holds_alternative<ViewerSession>(*asking->outcome)) throw std::runtime_error("request access failed");
  if (std::get<ViewerSession>(*asking->outcome).parts.path != MediaPath::direct_quic)
    throw std::runtime_error("not the direct path");
  co_return asking->returned - approved_at;
}

void BM_ApprovalToWelcome(benchmark::State& state) {
  net::io_context io;
  varno::fixture::SignalServer::Options options;
  options.embed_relay = true;
  options.relay_udp.forward = false;
  options.relay_faults.refuse_links = true;
  varno::fixture::SignalServer server(io.get_executor(), options);
  std::vector<double> runs_ms;
  for (auto _ : state) {
    std::optional<Clock::duration> took;
    std::exception_ptr failure;
    net::co_spawn(io, one_session(server), [&](std::exception_ptr e, Clock::duration d) {
      failure = e;
      took = d;
    });
    while (!took && !failure) io.run_one();
    if (failure) {
      try {
        std::rethrow_exception(failure);
      } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        break;
      }
    }
    // Lets the sessions of this run close before the next one starts.
    io.run_for(std::chrono::milliseconds(100));
    const double ms = std::chrono::duration<double, std::milli>(*took).count();
    state.SetIterationTime(ms / 1000.0);
    runs_ms.push_back(ms);
  }
  if (runs_ms.empty()) return;
  std::ranges::sort(runs_ms);
  const double median = runs_ms[runs_ms.size() / 2];
  state.counters["median_ms"] = median;
  state.counters["ratio_to_100ms_goal"] = median / goal_ms;
  state.counters["max_ms"] = runs_ms.back();
  std::printf("approval to Welcome, direct path: median %.2f ms over %zu runs, %.3f of the 100 ms goal\n", median,
              runs_ms.size(), median / goal_ms);
}

BENCHMARK(BM_ApprovalToWelcome)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
