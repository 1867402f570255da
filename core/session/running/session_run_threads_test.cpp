// The session's shared parts used from several threads at once: the file session's sending ends and its
// stop, and the control channel's reading task on a thread pool while another thread writes.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/detached.hpp>

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/memory_link.h"
#include "protocol-share/secure/testing/paired_sessions.h"
#include "protocol-share/secure/senders.h"
#include "async/task_group.h"
#include "session/control/control_receiver.h"
#include "session/file_transfer/file_session.h"

namespace varno::session::inline running {
namespace {

namespace net = boost::asio;

template <class T>
T wait_for(net::thread_pool& pool, net::awaitable<T> task) {
  std::promise<T> result;
  auto future = result.get_future();
  net::co_spawn(pool, [](net::awaitable<T> t, std::promise<T>* out) -> net::awaitable<void> {
    out->set_value(co_await std::move(t));
  }(std::move(task), &result), net::detached);
  return future.get();
}

void wait_for(net::thread_pool& pool, net::awaitable<void> task) {
  std::promise<void> ended;
  auto future = ended.get_future();
  net::co_spawn(pool, [](net::awaitable<void> t, std::promise<void>* out) -> net::awaitable<void> {
    co_await std::move(t);
    out->set_value();
  }(std::move(task), &ended), net::detached);
  future.get();
}

TEST(SessionRunThreads, FileCommandsFromManyThreadsAndAStop) {
  net::thread_pool pool(3);
  // The tasks of the session end once its parts are gone; the pool is then joined, not stopped, so that none
  // is left suspended.
  {
    auto sessions = varno::test::paired_sessions();
    auto [a, b] = varno::test::MemoryLink::make_pair(pool.get_executor());
    secure::SecureConnection own{b, sessions.sharer};
    auto channels = SessionChannels::start(pool.get_executor(), own, PeerInput::refused);
    auto files = FileSession::start(pool.get_executor(), true, true, largest_file_bytes,
                                    FileSessionWiring{own, std::move(channels), nullptr, nullptr});
    std::vector<std::thread> senders;
    std::vector<std::vector<async::OneShot<FileSendAnswer>::Receiver>> answers(3);
    for (int t = 0; t < 3; ++t) {
      senders.emplace_back([&, t, copy = files.clone()] {
        for (int i = 0; i < 50; ++i) {
          auto [reply, answer] = async::OneShot<FileSendAnswer>::make();
          (void)copy.send(SendFiles{{}, std::move(reply)});
          answers[t].push_back(std::move(answer));
          if (t == 0 && i == 25) files.stop();
        }
      });
    }
    for (auto& s : senders) s.join();
    int answered = 0;
    for (auto& list : answers) {
      for (auto& answer : list) {
        if (auto got = wait_for(pool, answer.receive())) {
          EXPECT_FALSE(got->has_value());
          ++answered;
        }
      }
    }
    EXPECT_LE(answered, 150);
    EXPECT_FALSE(wait_for(pool, files.events()->pop()).has_value());
    EXPECT_FALSE(files.send(StopFiles{}));
    b->close();
  }
  pool.join();
}

TEST(SessionRunThreads, ControlReadsOnAThreadPool) {
  net::thread_pool pool(3);
  auto sessions = varno::test::paired_sessions();
  auto [peer_link, own_link] = varno::test::MemoryLink::make_pair(pool.get_executor());
  secure::SecureConnection peer{peer_link, sessions.viewer}, own{own_link, sessions.sharer};
  auto opened = wait_for(pool, secure::SecureChannel::open(peer, secure::control_channel));
  auto accepted = wait_for(pool, secure::SecureChannel::accept(own));
  ASSERT_TRUE(opened && accepted);
  auto writer = std::move(*opened).into_writer();
  auto targets = std::make_shared<ControlTargets>();
  targets->side = SessionSide::viewer;
  targets->update_offer = std::make_shared<UpdateOffer>();
  auto events = std::make_shared<PeerEvents>();
  async::TaskGroup reading(pool.get_executor());
  reading.spawn(receive_control(std::move(*accepted).into_reader(), targets, events));
  std::thread writing([&] {
    for (int i = 0; i < 100; ++i) {
      share::v1::ControlMessage m;
      m.mutable_update_offered()->set_version(std::to_string(i));
      ASSERT_TRUE(wait_for(pool, secure::ControlSender::send(writer, m)).has_value());
    }
    share::v1::ControlMessage close;
    close.mutable_close()->set_reason(1);
    ASSERT_TRUE(wait_for(pool, secure::ControlSender::send(writer, close)).has_value());
  });
  // The task ends at the Close; what it recorded is read here once it has.
  wait_for(pool, reading.wait());
  writing.join();
  EXPECT_EQ(events->end_code(), 1);
  EXPECT_EQ(targets->update_offer->offered_version(), "99");
  own_link->close();
}

}  // namespace
}  // namespace varno::session::running
