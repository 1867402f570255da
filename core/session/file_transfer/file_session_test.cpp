#include "session/file_transfer/file_session.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <chrono>

#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/channel_test_support.h"

namespace varno::session::inline file_transfer {
namespace {

namespace net = boost::asio;
using namespace net::experimental::awaitable_operators;
using namespace std::chrono_literals;
using varno::test::ChannelPeers;

struct FilePeers {
  FilePeers() : channels(SessionChannels::start(p.io.get_executor(), p.sharer(), PeerInput::refused)) {}
  // Ends the media path, so that the accept loop and the file channel receiver end and let go of what they hold.
  ~FilePeers() {
    p.sharer_link->close();
    p.io.restart();
    p.io.poll();
  }

  FileSession start(bool allowed, bool supported) {
    return FileSession::start(
        p.io.get_executor(), allowed, supported, largest_file_bytes,
        FileSessionWiring{p.sharer(), channels, nullptr, std::make_shared<varno::media::PaceLimit>()});
  }

  // The answer to a send request queued through `files`, or none when the task dropped it unanswered.
  std::shared_ptr<async::OneShot<FileSendAnswer>::Receiver> send_request(const FileSession& files, bool* queued) {
    auto [reply, answer] = async::OneShot<FileSendAnswer>::make();
    *queued = files.send(SendFiles{{}, std::move(reply)});
    return std::make_shared<async::OneShot<FileSendAnswer>::Receiver>(std::move(answer));
  }

  // Whether the file task has ended: its event queue ends with it.
  bool task_ended(const FileSession& files) {
    return p.run([](std::shared_ptr<FileEvents> events) -> net::awaitable<bool> {
      net::steady_timer timer(co_await net::this_coro::executor, 200ms);
      auto event = events->pop();
      auto late = timer.async_wait(net::use_awaitable);
      auto first = co_await (std::move(event) || std::move(late));
      co_return first.index() == 0 && !std::get<0>(first).has_value();
    }(files.events()));
  }

  ChannelPeers p;
  std::shared_ptr<SessionChannels> channels;
};

TEST(FileSession, TakesThePeersFileChannelOnlyWhenBothFlagsHold) {
  struct Case {
    bool allowed, supported, receiver;
  };
  for (auto c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    SCOPED_TRACE(::testing::Message() << c.allowed << c.supported);
    FilePeers f;
    auto files = f.start(c.allowed, c.supported);
    EXPECT_EQ(files.size_limit(), 2'147'483'648u);
    EXPECT_EQ(files.files_allowed(), c.allowed);
    EXPECT_EQ(files.peer_supports_files(), c.supported);
    ASSERT_TRUE(f.p.run(secure::SecureChannel::open(f.p.viewer(), secure::file_channel)).has_value());
    // The file chunk reader takes the channel when it runs (on the file task's strand, so the runtime runs until
    // nothing is ready first); otherwise it is still there to take.
    f.p.io.restart();
    f.p.io.poll();
    const bool still_there = f.p.run([](std::shared_ptr<SessionChannels> channels) -> net::awaitable<bool> {
      net::steady_timer timer(co_await net::this_coro::executor, 200ms);
      auto accepted = channels->accept(secure::file_channel);
      auto late = timer.async_wait(net::use_awaitable);
      auto first = co_await (std::move(accepted) || std::move(late));
      co_return first.index() == 0;
    }(f.channels));
    EXPECT_EQ(still_there, !c.receiver);
  }
}

TEST(FileSession, CommandsBeforeTheStopAreTakenAndLaterOnesDropped) {
  FilePeers f;
  auto files = f.start(true, true);
  auto copy = files.clone();
  bool queued = false;
  auto before = f.send_request(copy, &queued);
  files.stop();
  auto after = f.send_request(copy, &queued);
  EXPECT_TRUE(f.p.run(before->receive()).has_value());
  EXPECT_FALSE(f.p.run(after->receive()).has_value());
  EXPECT_TRUE(f.task_ended(files));
  // Stopping again, and queueing anything, finds the task gone without a word.
  files.stop();
  EXPECT_FALSE(copy.send(StopFiles{}));
  share::v1::ControlMessage offer;
  offer.mutable_file_offer()->set_offer_id(1);
  EXPECT_FALSE(files.control_queue()->try_push(offer));
}

TEST(FileSession, EndsWhenEverySendingEndIsGone) {
  FilePeers f;
  auto events = std::make_shared<FileEvents>();
  {
    auto files = f.start(false, false);
    auto copy = files.clone();
    events = files.events();
    { auto gone = std::move(files); }
    // The copy still holds a sending end.
    bool queued = false;
    auto answer = f.send_request(copy, &queued);
    EXPECT_TRUE(queued);
    EXPECT_TRUE(f.p.run(answer->receive()).has_value());
  }
  EXPECT_FALSE(f.p.run(events->pop()).has_value());
}

}  // namespace
}  // namespace varno::session::file_transfer
