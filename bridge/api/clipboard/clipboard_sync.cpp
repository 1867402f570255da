#include "api/clipboard/clipboard_sync.h"

#include <cstdint>
#include <string>

#include "api/clipboard/last_clipboard_text.h"
#include "api/clipboard/peer_text_write.h"
#include "async/blocking.h"
#include "async/clock.h"
#include "protocol-share/control/clipboard_text.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/message_reader.h"

namespace varno::clipboard {

namespace net = boost::asio;

namespace {

// What the watcher and the receiver of one session share. The sequence lock is taken first when both are
// needed; the receiver never holds the text lock while it takes the sequence lock.
struct Shared {
  explicit Shared(ClipboardWiring p) : wiring(std::move(p)), last_sequence(wiring.clipboard->sequence_number()) {}

  ClipboardWiring wiring;
  std::mutex text_lock;
  LastClipboardText last_text;
  std::mutex sequence_lock;
  std::uint32_t last_sequence;
};

// The text of a new copy that may go to the peer, or none. A change counts as seen whether or not it is sent, so
// a copy made while the gate is closed is not sent when it opens.
std::optional<std::string> new_copy(Shared& shared) {
  std::lock_guard sequence(shared.sequence_lock);
  const std::uint32_t now = shared.wiring.clipboard->sequence_number();
  if (now == shared.last_sequence) return std::nullopt;
  shared.last_sequence = now;
  if (!shared.wiring.gate.is_open()) return std::nullopt;
  auto text = shared.wiring.clipboard->text();
  if (!text) return std::nullopt;
  std::lock_guard last(shared.text_lock);
  if (!shared.last_text.note_if_new(*text)) return std::nullopt;
  return text;
}

net::awaitable<void> watch_and_send(std::shared_ptr<Shared> shared) {
  for (;;) {
    // Reading another program's text waits for that program.
    auto looking = async::run_blocking([shared] { return new_copy(*shared); });
    if (auto text = co_await std::move(looking)) {
      // A closed gate or an oversize text sends nothing; the text stays noted as the last one.
      auto sending = shared->wiring.writer->send(std::move(*text));
      if (co_await std::move(sending) == api::ClipboardSendStatus::failed) co_return;
    }
    auto pause = async::sleep_for(shared->wiring.poll_interval);
    co_await std::move(pause);
  }
}

void put_on_clipboard(Shared& shared, const std::string& text) {
  {
    std::lock_guard last(shared.text_lock);
    shared.last_text.remember(text);
  }
  // Under the sequence lock, so that the watcher never takes this write for a new copy.
  std::lock_guard sequence(shared.sequence_lock);
  write_peer_text(*shared.wiring.clipboard, text, shared.last_sequence);
}

net::awaitable<void> receive(std::shared_ptr<Shared> shared) {
  auto accepting = shared->wiring.channels->accept(secure::clipboard_channel);
  auto accepted = co_await std::move(accepting);
  if (!accepted) co_return;
  secure::MessageReader channel = std::move(*accepted).into_reader();
  for (;;) {
    // Any failure, an oversize text included, ends reception for the rest of the session.
    auto reading = channel.read_message<share::v1::ClipboardText>(secure::clipboard_message_limit);
    auto message = co_await std::move(reading);
    if (!message) co_return;
    if (share::clipboard_text_ignored(*message) || !shared->wiring.gate.is_open()) continue;
    put_on_clipboard(*shared, message->text());
  }
}

}  // namespace

ClipboardSync::ClipboardSync(net::any_io_executor executor) : tasks_(std::move(executor)) {}

ClipboardSync::~ClipboardSync() { stop(); }

std::unique_ptr<ClipboardSync> ClipboardSync::start(net::any_io_executor executor, ClipboardWiring wiring) {
  std::unique_ptr<ClipboardSync> sync(new ClipboardSync(std::move(executor)));
  auto shared = std::make_shared<Shared>(std::move(wiring));
  sync->tasks_.spawn(watch_and_send(shared));
  sync->tasks_.spawn(receive(shared));
  return sync;
}

void ClipboardSync::stop() { tasks_.stop(); }

net::awaitable<bool> ClipboardSync::stop_and_wait(std::chrono::steady_clock::duration limit) {
  return tasks_.stop_and_wait(limit);
}

}  // namespace varno::clipboard
