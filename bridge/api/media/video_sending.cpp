#include "api/media/video_sending.h"

#include <string>

#include "async/race.h"
#include "async/then_always.h"
#include "wire/debug_log.h"

namespace varno::media_api {
namespace {

namespace net = boost::asio;

// Ends only when cancelled, which the video sender's end does.
net::awaitable<void> pass_on(std::shared_ptr<async::Wake> from, std::shared_ptr<async::Wake> to) {
  for (;;) {
    auto woken = from->wait();
    co_await std::move(woken);
    to->notify_one();
  }
}

net::awaitable<void> send_and_pass_on(host::VideoSenderWiring wiring, std::shared_ptr<async::Wake> gave_up,
                                      std::shared_ptr<async::Wake> capture_gave_up) {
  auto sending = host::run_video_sender(std::move(wiring));
  auto passing = pass_on(std::move(gave_up), std::move(capture_gave_up));
  auto either = async::race(std::move(sending), std::move(passing));
  auto first = co_await std::move(either);
  if (first.first == 0) {
    const auto& outcome = *first.a;
    wire::debug_log("video sender ended: " +
                    (outcome ? std::string("Ok(())") : "Err(" + outcome.error().debug() + ")"));
  }
}

}  // namespace

net::awaitable<void> send_video(host::VideoSenderWiring wiring, std::shared_ptr<async::Wake> gave_up,
                                std::shared_ptr<async::Wake> capture_gave_up, std::shared_ptr<async::Wake> ended) {
  auto sending = send_and_pass_on(std::move(wiring), std::move(gave_up), std::move(capture_gave_up));
  // The end is told also when this task is cancelled.
  return async::then_always(std::move(sending), [ended = std::move(ended)]() noexcept { ended->notify_one(); });
}

}  // namespace varno::media_api
