#include <boost/asio/this_coro.hpp>

#include <algorithm>
#include <chrono>
#include <deque>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "async/blocking.h"
#include "files/safe_file_name.h"
#include "session/file_transfer/file_task.h"
#include "wire/bytes.h"

namespace varno::session::inline file_transfer {

namespace net = boost::asio;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t most_offered_files = 5;
// Chunks of the offers stopped last are dropped without a word: the peer may still have had some on the way.
constexpr std::size_t remembered_stops = 16;
// Receiving reports the bytes taken in, written or not, at most this often: a fast transfer would otherwise send
// its reader thousands of reports a second.
constexpr auto progress_interval = 200ms;
// Received bytes of a file are written in batches of about this size, one blocking job each, and at the file's
// end: every job costs a hand-over to the blocking pool and back.
constexpr std::uint64_t write_batch_bytes = 1024 * 1024;
// Chunks smaller than this are gathered into the piece before them, so that small chunks cost no piece each.
constexpr std::size_t gathered_piece_bytes = 64 * 1024;

struct ChunksEnded {};
using Input = std::variant<FileCommand, share::v1::ControlMessage, share::v1::FileChunk, ChunksEnded, SendReport>;

// An accepted incoming offer: one target per file until that file is saved.
struct ReceiveState {
  std::vector<std::optional<ReceiveTarget>> targets;
  std::vector<std::string> saved_paths;
  async::Clock::time_point last_progress;
  std::size_t file_index = 0;
  // Bytes of the file taken in so far, written or not.
  std::uint64_t file_bytes = 0;
  // Chunk data of the file taken in and not written yet, in order.
  std::vector<std::string> unwritten;
  std::uint64_t unwritten_bytes = 0;
  // Bytes written over all files.
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};

// Dropping it deletes the part files of the files not saved yet.
struct IncomingOffer {
  std::uint32_t id = 0;
  std::vector<OfferedFile> files;
  std::optional<ReceiveState> receive;
};

// Dropping it sets the cancel flag, which stops its sending task, and closes the files still held.
struct OutgoingOffer {
  OutgoingOffer(std::uint32_t offer_id, std::vector<OutgoingFile> waiting)
      : id(offer_id), files(std::move(waiting)), cancelled(std::make_shared<std::atomic<bool>>(false)) {}
  OutgoingOffer(OutgoingOffer&&) noexcept = default;
  OutgoingOffer& operator=(OutgoingOffer&&) = delete;
  ~OutgoingOffer() {
    if (cancelled) cancelled->store(true);
  }

  std::uint32_t id;
  std::vector<OutgoingFile> files;
  bool sending = false;
  std::shared_ptr<std::atomic<bool>> cancelled;
};

std::int32_t wire_reason(FileDeclineReason reason) { return static_cast<std::int32_t>(reason) + 1; }

FileDeclineReason reason_from_wire(std::int32_t reason) {
  if (reason < 1 || reason > 5) return FileDeclineReason::declined;
  return static_cast<FileDeclineReason>(reason - 1);
}

template <class Result>
struct Finished {
  ReceiveTarget target;
  Result result;
};

class FileTask {
 public:
  explicit FileTask(FileTaskSetup setup) : s_(std::move(setup)), chunks_usable_(s_.chunks != nullptr) {}
  FileTask(const FileTask&) = delete;
  FileTask& operator=(const FileTask&) = delete;
  // The offers go with their part files, and whatever waits in the queues is dropped: a send request's reply
  // slot then closes unanswered.
  ~FileTask() {
    incoming_.reset();
    outgoing_.reset();
    s_.events->close();
    s_.commands->close();
    (void)s_.commands->take_all();
    s_.peer_messages->close();
    (void)s_.peer_messages->take_all();
    s_.reports->close();
    if (s_.chunks) {
      s_.chunks->close();
      (void)s_.chunks->take_all();
    }
  }

  net::awaitable<void> run() {
    for (;;) {
      auto input = co_await next_input();
      if (!input) co_return;
      if (!co_await handle(std::move(*input))) co_return;
    }
  }

 private:
  // The next input of any queue; none once the command or control queue has ended.
  // Every queue notifies the one wake, so the changes counted before the look cover whatever comes after it.
  net::awaitable<std::optional<Input>> next_input() {
    for (;;) {
      const auto seen = s_.inputs->changes();
      if (auto command = s_.commands->try_pop()) co_return Input(std::move(*command));
      if (auto message = s_.peer_messages->try_pop()) co_return Input(std::move(*message));
      if (chunks_open()) {
        if (auto chunk = s_.chunks->try_pop()) co_return Input(std::move(*chunk));
        if (s_.chunks->ended()) co_return Input(ChunksEnded{});
      }
      if (auto report = s_.reports->try_pop()) co_return Input(*report);
      if (s_.commands->ended() || s_.peer_messages->ended()) co_return std::nullopt;
      auto came = s_.inputs->wait_since(seen);
      co_await std::move(came);
    }
  }

  // False for the stop command.
  net::awaitable<bool> handle(Input input) {
    if (auto* command = std::get_if<FileCommand>(&input)) {
      if (std::holds_alternative<StopFiles>(*command)) co_return false;
      co_await on_command(std::move(*command));
    } else if (auto* message = std::get_if<share::v1::ControlMessage>(&input)) {
      co_await on_peer_message(std::move(*message));
    } else if (auto* chunk = std::get_if<share::v1::FileChunk>(&input)) {
      co_await on_chunk(std::move(*chunk));
    } else if (std::holds_alternative<ChunksEnded>(input)) {
      co_await give_up_chunks();
    } else {
      const auto report = std::get<SendReport>(input);
      if (!report.ok && outgoing_ && outgoing_->id == report.offer_id) co_await stop_outgoing(FileStopReason::failed);
    }
    co_return true;
  }

  net::awaitable<void> on_command(FileCommand command) {
    if (auto* send = std::get_if<SendFiles>(&command)) {
      co_await on_send(std::move(*send));
    } else if (auto* accept = std::get_if<AcceptOffer>(&command)) {
      co_await on_accept(std::move(*accept));
    } else if (auto* decline = std::get_if<DeclineOffer>(&command)) {
      if (incoming_ && incoming_->id == decline->offer_id && !incoming_->receive) {
        incoming_.reset();
        co_await send_answer(decline->offer_id, decline->reason);
      }
    } else if (auto* cancel = std::get_if<CancelOffer>(&command)) {
      if (cancel->incoming && incoming_ && incoming_->id == cancel->offer_id) {
        co_await stop_incoming(FileStopReason::cancelled_here);
      } else if (!cancel->incoming && outgoing_ && outgoing_->id == cancel->offer_id) {
        co_await stop_outgoing(FileStopReason::cancelled_here);
      }
    }
  }

  net::awaitable<void> on_send(SendFiles send) {
    if (outgoing_) {
      send.reply.send(std::unexpected(FileSendRefusal::Busy));
      co_return;
    }
    const std::uint32_t id = next_offer_id_++;
    share::v1::ControlMessage message;
    auto* offer = message.mutable_file_offer();
    offer->set_offer_id(id);
    for (const auto& file : send.files) {
      auto* info = offer->add_files();
      info->set_name(file.name);
      info->set_size(file.size);
    }
    if (!co_await send_control(std::move(message))) {
      send.reply.send(std::unexpected(FileSendRefusal::Ended));
      co_return;
    }
    outgoing_.emplace(id, std::move(send.files));
    send.reply.send(id);
  }

  net::awaitable<void> on_accept(AcceptOffer accept) {
    // Any other acceptance is dropped with its targets, which deletes their part files.
    if (!incoming_ || incoming_->id != accept.offer_id || incoming_->receive ||
        accept.targets.size() != incoming_->files.size()) {
      co_return;
    }
    ReceiveState receive;
    for (auto& target : accept.targets) receive.targets.emplace_back(std::move(target));
    receive.last_progress = s_.clock->now();
    for (const auto& file : incoming_->files) receive.total += file.size;
    incoming_->receive = std::move(receive);
    co_await send_answer(accept.offer_id, std::nullopt);
  }

  net::awaitable<void> on_peer_message(share::v1::ControlMessage message) {
    if (message.has_file_offer()) {
      co_await on_offer(message.file_offer());
    } else if (message.has_file_answer()) {
      on_answer(message.file_answer());
    } else if (message.has_file_cancel()) {
      const auto& cancel = message.file_cancel();
      if (cancel.by_sender() && incoming_ && incoming_->id == cancel.offer_id()) {
        co_await stop_incoming(FileStopReason::cancelled_there);
      } else if (!cancel.by_sender() && outgoing_ && outgoing_->id == cancel.offer_id()) {
        outgoing_.reset();
        publish(FileEvent::stopped(cancel.offer_id(), false, FileStopReason::cancelled_there));
      }
    } else if (message.has_file_done()) {
      const auto id = message.file_done().offer_id();
      if (outgoing_ && outgoing_->sending && outgoing_->id == id) {
        outgoing_.reset();
        publish(FileEvent::delivered(id));
      }
    }
  }

  net::awaitable<void> on_offer(const share::v1::FileOffer& offer) {
    std::optional<FileDeclineReason> refusal;
    // Once the peer's chunks can no longer be read, an accepted offer would never receive a byte.
    if (!s_.open || !chunks_usable_) {
      refusal = FileDeclineReason::not_allowed;
    } else if (incoming_) {
      refusal = FileDeclineReason::busy;
    } else if (offer.files_size() < 1 || static_cast<std::size_t>(offer.files_size()) > most_offered_files) {
      refusal = FileDeclineReason::not_allowed;
    } else if (std::any_of(offer.files().begin(), offer.files().end(),
                           [this](const auto& file) { return file.size() > s_.size_limit; })) {
      refusal = FileDeclineReason::too_large;
    }
    if (refusal) {
      co_await send_answer(offer.offer_id(), refusal);
      co_return;
    }
    IncomingOffer incoming{offer.offer_id(), {}, std::nullopt};
    for (const auto& file : offer.files()) incoming.files.push_back({files::safe_file_name(file.name()), file.size()});
    publish(FileEvent::offered(incoming.id, incoming.files));
    incoming_ = std::move(incoming);
  }

  void on_answer(const share::v1::FileAnswer& answer) {
    if (!outgoing_ || outgoing_->sending || outgoing_->id != answer.offer_id()) return;
    if (!answer.accepted()) {
      outgoing_.reset();
      publish(FileEvent::declined(answer.offer_id(), reason_from_wire(answer.reason())));
      return;
    }
    outgoing_->sending = true;
    std::uint64_t total = 0;
    for (const auto& file : outgoing_->files) total += file.size;
    publish(FileEvent::progress(outgoing_->id, false, 0, total));
    SendJob job{.offer_id = outgoing_->id,
                .files = std::move(outgoing_->files),
                .connection = s_.connection,
                .writer = writer_,
                .pace = s_.pace,
                .cancelled = outgoing_->cancelled,
                .events = s_.events,
                .reports = s_.reports};
    outgoing_->files.clear();
    if (auto group = s_.group.lock()) group->spawn(send_files(std::move(job)));
  }

  net::awaitable<void> on_chunk(share::v1::FileChunk chunk) {
    if (std::find(recently_closed_.begin(), recently_closed_.end(), chunk.offer_id()) != recently_closed_.end()) {
      co_return;
    }
    ReceiveState* receive = incoming_ && incoming_->receive ? &*incoming_->receive : nullptr;
    const bool fits = receive && chunk.offer_id() == incoming_->id && chunk.file() == receive->file_index &&
                      receive->file_index < incoming_->files.size() &&
                      receive->file_bytes + chunk.data().size() <= incoming_->files[receive->file_index].size;
    if (!fits) {
      co_await give_up_chunks();
      co_return;
    }
    auto& slot = receive->targets[receive->file_index];
    if (!slot) {
      co_await stop_incoming(FileStopReason::failed);
      co_return;
    }
    const std::uint64_t length = chunk.data().size();
    // An empty chunk carries nothing to keep: held, a peer's flood of them would grow without bound.
    if (length > 0) {
      auto& pieces = receive->unwritten;
      if (!pieces.empty() && pieces.back().size() + length <= gathered_piece_bytes)
        pieces.back().append(chunk.data());
      else
        pieces.push_back(std::move(*chunk.mutable_data()));
    }
    receive->unwritten_bytes += length;
    receive->file_bytes += length;
    report_progress(*receive);
    const bool file_complete = receive->file_bytes == incoming_->files[receive->file_index].size;
    if (!file_complete && receive->unwritten_bytes < write_batch_bytes) co_return;
    auto write = [target = std::move(*slot), pieces = std::move(receive->unwritten)]() mutable {
      bool ok = true;
      for (const auto& piece : pieces) {
        if (ok) ok = target.write(wire::as_bytes(piece)).has_value();
      }
      return std::make_shared<Finished<bool>>(Finished<bool>{std::move(target), ok});
    };
    receive->unwritten.clear();
    auto writing = async::run_blocking(std::move(write));
    auto written = co_await std::move(writing);
    slot = std::move(written->target);
    if (!written->result) {
      co_await stop_incoming(FileStopReason::failed);
      co_return;
    }
    receive->done += std::exchange(receive->unwritten_bytes, 0);
    if (receive->file_bytes == incoming_->files[receive->file_index].size) {
      auto commit = [target = std::move(*slot)]() mutable {
        auto path = target.commit();
        return std::make_shared<Finished<decltype(path)>>(Finished<decltype(path)>{std::move(target), path});
      };
      auto committing = async::run_blocking(std::move(commit));
      auto committed = co_await std::move(committing);
      // A target that could not be saved is dropped at once, and its part file with it.
      slot.reset();
      if (!committed->result) {
        co_await stop_incoming(FileStopReason::failed);
        co_return;
      }
      receive->saved_paths.push_back(committed->result->string());
      ++receive->file_index;
      receive->file_bytes = 0;
    }
    if (receive->file_index == incoming_->files.size()) {
      const auto id = incoming_->id;
      auto saved = std::move(receive->saved_paths);
      incoming_.reset();
      share::v1::ControlMessage done;
      done.mutable_file_done()->set_offer_id(id);
      (void)co_await send_control(std::move(done));
      publish(FileEvent::received(id, std::move(saved)));
    }
  }

  // The bytes taken in so far, written or not.
  void report_progress(ReceiveState& receive) {
    const auto now = s_.clock->now();
    if (now - receive.last_progress < progress_interval) return;
    receive.last_progress = now;
    publish(FileEvent::progress(incoming_->id, true, receive.done + receive.unwritten_bytes, receive.total));
  }

  // No chunk is read any more: the offer in hand, accepted or not, could never be completed.
  net::awaitable<void> give_up_chunks() {
    chunks_usable_ = false;
    if (s_.chunks) {
      s_.chunks->close();
      (void)s_.chunks->take_all();
    }
    co_await stop_incoming(FileStopReason::failed);
  }

  net::awaitable<void> stop_incoming(FileStopReason reason) {
    if (!incoming_) co_return;
    const auto id = incoming_->id;
    if (recently_closed_.size() == remembered_stops) recently_closed_.pop_front();
    recently_closed_.push_back(id);
    incoming_.reset();
    if (reason != FileStopReason::cancelled_there) {
      share::v1::ControlMessage cancel;
      cancel.mutable_file_cancel()->set_offer_id(id);
      cancel.mutable_file_cancel()->set_by_sender(false);
      (void)co_await send_control(std::move(cancel));
    }
    publish(FileEvent::stopped(id, true, reason));
  }

  net::awaitable<void> stop_outgoing(FileStopReason reason) {
    if (!outgoing_) co_return;
    const auto id = outgoing_->id;
    outgoing_.reset();
    share::v1::ControlMessage cancel;
    cancel.mutable_file_cancel()->set_offer_id(id);
    cancel.mutable_file_cancel()->set_by_sender(true);
    (void)co_await send_control(std::move(cancel));
    publish(FileEvent::stopped(id, false, reason));
  }

  net::awaitable<void> send_answer(std::uint32_t offer_id, std::optional<FileDeclineReason> refusal) {
    share::v1::ControlMessage message;
    auto* answer = message.mutable_file_answer();
    answer->set_offer_id(offer_id);
    answer->set_accepted(!refusal);
    if (refusal) answer->set_reason(wire_reason(*refusal));
    (void)co_await send_control(std::move(message));
  }

  // Whether the message left; only a send request looks.
  net::awaitable<bool> send_control(share::v1::ControlMessage message) {
    if (!s_.control) co_return false;
    std::vector<share::v1::ControlMessage> messages;
    messages.push_back(std::move(message));
    auto sent = co_await s_.control->send(std::move(messages));
    co_return sent.has_value();
  }

  void publish(FileEvent event) { (void)s_.events->try_push(std::move(event)); }

  bool chunks_open() const { return chunks_usable_ && s_.chunks; }

  FileTaskSetup s_;
  bool chunks_usable_;
  std::shared_ptr<FileWriterSlot> writer_ = std::make_shared<FileWriterSlot>();
  std::deque<std::uint32_t> recently_closed_;
  std::optional<IncomingOffer> incoming_;
  std::optional<OutgoingOffer> outgoing_;
  std::uint32_t next_offer_id_ = 1;
};

}  // namespace

net::awaitable<void> run_file_task(FileTaskSetup setup) {
  FileTask task(std::move(setup));
  co_await task.run();
}

}  // namespace varno::session::file_transfer
