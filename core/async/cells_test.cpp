#include "async/one_shot.h"
#include "async/set_once.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace varno::async {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;

TEST(OneShot, TheWaiterGetsTheFirstAnswerOrLearnsThatNoneWillCome) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    std::optional<std::string> received;
  };
  for (const auto& c : {Case{"answered", {"yes"}, "yes"}, Case{"answered twice", {"yes", "no"}, "yes"},
                        Case{"dropped unanswered", {}, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    net::io_context io;
    auto [sender, receiver] = OneShot<std::string>::make();
    auto received = net::co_spawn(io, receiver.receive(), net::use_future);
    io.poll();
    {
      auto answering = std::move(sender);
      for (const auto& answer : c.answers) answering.send(answer);
    }
    io.restart();
    io.run();
    EXPECT_EQ(received.get(), c.received);
  }
}

TEST(SetOnce, TheFirstSetWinsForEveryWaiterBeforeAndAfter) {
  net::io_context io;
  SetOnce<int> cell;
  EXPECT_EQ(cell.get(), std::nullopt);
  auto early = net::co_spawn(io, cell.wait(), net::use_future);
  auto early_too = net::co_spawn(io, cell.wait(), net::use_future);
  io.poll();
  EXPECT_TRUE(cell.set(1));
  EXPECT_FALSE(cell.set(2));
  auto late = net::co_spawn(io, cell.wait(), net::use_future);
  io.restart();
  io.run();
  for (auto* wait : {&early, &early_too, &late}) EXPECT_EQ(wait->get(), 1);
  EXPECT_EQ(cell.get(), 1);
}

TEST(SetOnce, SettersOnManyThreadsAgreeOnOneWinner) {
  net::thread_pool pool(2);
  for (int round = 0; round < 100; ++round) {
    SetOnce<int> cell;
    auto waited = net::co_spawn(pool, cell.wait(), net::use_future);
    std::vector<std::thread> setters;
    std::vector<int> won(4, 0);
    for (int i = 0; i < 4; ++i) setters.emplace_back([&, i] { won[i] = cell.set(i) ? 1 : 0; });
    for (auto& t : setters) t.join();
    ASSERT_EQ(won[0] + won[1] + won[2] + won[3], 1);
    ASSERT_EQ(waited.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(won[waited.get()], 1);
  }
  pool.join();
}

}  // namespace
}  // namespace varno::async
