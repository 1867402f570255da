// The sharer's QUIC attempt against viewers played by the test: connections whose first channel is not the
// control channel, or that never open one, are dropped without holding up the connections after them.
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/paired_sessions.h"
#include "session/media/testing/media_test_support.h"
#include "session/media/path_race.h"
#include "async/clock.h"

namespace varno::session::media {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using namespace net::experimental::awaitable_operators;
using test::eventually;

using Outcome = std::optional<SessionResult<SharerLink>>;

struct Race {
  std::shared_ptr<transport::QuicEndpoint> sharer;
  std::unique_ptr<transport::QuicEndpoint> viewer;
  varno::test::SessionPair sessions = varno::test::paired_sessions();
  std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
};

net::awaitable<void> record_outcome(PathInputs options, std::shared_ptr<secure::SecureSession> session,
                                    MediaSettings settings, std::shared_ptr<Outcome> outcome) {
  auto result = co_await open_sharer_path(std::move(options), std::move(session), std::move(settings));
  *outcome = std::move(result);
}

// Starts the sharer's race on a fresh endpoint, with a relay link that cannot be reached, and makes the
// endpoint the test's viewer connects from.
net::awaitable<Race> start_race(std::chrono::milliseconds first_channel_limit) {
  const auto executor = co_await net::this_coro::executor;
  Race race;
  race.sharer = std::make_shared<transport::QuicEndpoint>(
      *transport::QuicEndpoint::create(executor, varno::test::loopback_udp_socket()));
  race.viewer = std::make_unique<transport::QuicEndpoint>(
      *transport::QuicEndpoint::create(executor, varno::test::loopback_udp_socket()));
  MediaSettings settings;
  settings.first_channel_limit = first_channel_limit;
  PathInputs options;
  options.endpoint = race.sharer;
  options.relay_url = "ws://127.0.0.1:1/";
  options.ticket = wire::Bytes{1};
  net::co_spawn(executor, record_outcome(std::move(options), race.sessions.sharer, settings, race.outcome),
                net::detached);
  co_return race;
}

net::awaitable<std::shared_ptr<transport::MediaLink>> connect(Race& race) {
  auto link = co_await race.viewer->connect(race.sharer->local_address());
  if (!link) throw std::runtime_error("connect: " + link.error().text);
  co_return std::shared_ptr<transport::MediaLink>(std::move(*link));
}

net::awaitable<void> open_channel(Race& race, std::shared_ptr<transport::MediaLink> link, std::uint8_t channel_byte,
                                  std::optional<secure::SecureChannel>& channel) {
  secure::SecureConnection connection(std::move(link), race.sessions.viewer);
  auto opened = co_await secure::SecureChannel::open(std::move(connection), channel_byte);
  if (!opened) throw std::runtime_error("open channel");
  channel.emplace(std::move(*opened));
}

// True when the sharer closed the connection within `within`.
net::awaitable<bool> closed_by_sharer(std::shared_ptr<transport::MediaLink> link, std::chrono::milliseconds within) {
  auto receive = link->receive_datagram();
  auto deadline = async::sleep_for(within);
  auto first = co_await (std::move(receive) || std::move(deadline));
  co_return first.index() == 0 && !std::get<0>(first).has_value();
}

net::awaitable<void> silent_and_wrong_then_good() {
  // The silent connection's limit lies far beyond the test: only serving connections side by side lets the
  // third one through.
  auto race = co_await start_race(30s);
  auto silent = co_await connect(race);  // held open, never opening a stream
  auto wrong = co_await connect(race);
  std::optional<secure::SecureChannel> input, control;
  co_await open_channel(race, wrong, secure::input_channel, input);
  EXPECT_TRUE(co_await closed_by_sharer(wrong, 1s)) << "the connection that announced channel 4 is dropped";
  auto good = co_await connect(race);
  co_await open_channel(race, good, secure::control_channel, control);

  auto outcome = race.outcome;
  std::function<bool()> decided = [outcome] { return outcome->has_value(); };
  EXPECT_TRUE(co_await eventually(decided));
  if (!*outcome || !**outcome) {
    ADD_FAILURE() << "the sharer took no link";
    co_return;
  }
  EXPECT_EQ((**outcome)->path, MediaPath::direct_quic);
  EXPECT_EQ((**outcome)->control.channel(), secure::control_channel);
}

TEST(SharerPath, ASilentConnectionAndAWrongFirstChannelDoNotHoldUpTheViewersConnection) {
  test::run_with_server([](fixture::SignalServer&) { return test::then_settle(silent_and_wrong_then_good()); });
}

net::awaitable<void> silent_then_good() {
  auto race = co_await start_race(200ms);
  auto silent = co_await connect(race);
  EXPECT_TRUE(co_await closed_by_sharer(silent, 2s));
  EXPECT_FALSE(race.outcome->has_value()) << "the race goes on";

  auto good = co_await connect(race);
  std::optional<secure::SecureChannel> control;
  co_await open_channel(race, good, secure::control_channel, control);
  auto outcome = race.outcome;
  std::function<bool()> decided = [outcome] { return outcome->has_value(); };
  EXPECT_TRUE(co_await eventually(decided));
  EXPECT_TRUE(*outcome && **outcome);
}

TEST(SharerPath, AConnectionThatNeverOpensAStreamIsDroppedAfterItsLimit) {
  test::run_with_server([](fixture::SignalServer&) { return test::then_settle(silent_then_good()); });
}

}  // namespace
}  // namespace varno::session::media
