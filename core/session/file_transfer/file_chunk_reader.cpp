#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "async/blocking.h"
#include "async/queue.h"
#include "async/task_group.h"
#include "async/wake.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/message_reader.h"
#include "session/file_transfer/file_task.h"

namespace varno::session::inline file_transfer {

namespace net = boost::asio;

namespace {

// Whole sealed records cut from the channel's stream, waiting to be opened. A full queue holds the stream back.
using SealedBatches = async::Queue<secure::WholeRecords>;
constexpr std::size_t sealed_batches_capacity = 16;
// Buffers of batches opened, for the stream's next reads; more than this many are let go.
using SpareBuffers = async::Queue<wire::Bytes>;
constexpr std::size_t spare_buffers_capacity = 16;
// Records up to this many bytes are opened on the task's thread.
constexpr std::size_t open_at_once_bytes = 32 * 1024;
// While records keep coming, a job waits for this many: each hand-over to the blocking pool and back wakes a
// thread, which at a few dozen KiB a job took a tenth of a fast transfer's time.
constexpr std::size_t bytes_per_job = 2048 * 1024;
// How long a job waits for its records after the first; at a fast transfer's pace this ends most jobs.
constexpr auto job_window = std::chrono::milliseconds(4);

// Where the opening of the channel's records stands between two jobs.
struct ChunkOpening {
  secure::RecordOpener opener;
  secure::MessageBuffer messages;
};

// The chunks that some batches of records held, in order; `ended` when a record or a message after them was
// refused, which ends the channel.
struct OpenedChunks {
  std::unique_ptr<ChunkOpening> opening;
  std::vector<share::v1::FileChunk> chunks;
  bool ended = false;
};
using OpenedBatches = async::Queue<OpenedChunks>;
// One result waits while the next job runs: the chunks of one job are handed on while the next batches open.
constexpr std::size_t opened_batches_capacity = 1;

// Cuts the whole records out of the stream as they arrive and queues them; closes the queue at the stream's end
// or failure, after the records before it. `filled` hears when a batch finds the queue full, and of the close:
// a job that waits for more need not wake for each batch.
net::awaitable<void> cut_records(secure::RecordSource records, std::shared_ptr<SealedBatches> batches,
                                 std::shared_ptr<async::Wake> filled, std::shared_ptr<SpareBuffers> spares) {
  for (;;) {
    auto taking = records.take_whole(spares->try_pop().value_or(wire::Bytes{}));
    auto batch = co_await std::move(taking);
    if (!batch) break;
    if (batches->try_push(std::move(*batch))) continue;
    filled->notify_one();
    auto pushed = batches->push(std::move(*batch));
    if (!co_await std::move(pushed)) break;
  }
  batches->close();
  filled->notify_one();
}

// Opens the records and cuts the chunks out of them; the batches' buffers go to the spares.
OpenedChunks open_now(std::unique_ptr<ChunkOpening> opening, std::vector<secure::WholeRecords> batches,
                      SpareBuffers& spares) {
  OpenedChunks opened;
  auto& messages = opening->messages;
  bool refused = false;
  auto each = [&](wire::Bytes payload) {
    messages.append(payload);
    while (!refused) {
      auto chunk = messages.take<share::v1::FileChunk>(secure::file_chunk_message_limit);
      if (!chunk) refused = true;
      if (!chunk || !*chunk) break;
      opened.chunks.push_back(std::move(**chunk));
    }
  };
  for (const auto& batch : batches) {
    if (!refused && !secure::open_records(opening->opener, batch.records(), each)) refused = true;
  }
  opened.ended = refused;
  opened.opening = std::move(opening);
  for (auto& batch : batches) (void)spares.try_push(std::move(batch.buffer));
  return opened;
}

// Opens larger batches in a blocking job, so that the decryption of a large transfer stays off the runtime's
// threads, and small ones at once: a link that hands over one record at a time would otherwise pay a hand-over
// to the blocking pool and back for each.
net::awaitable<OpenedChunks> open_chunks(std::unique_ptr<ChunkOpening> opening,
                                         std::vector<secure::WholeRecords> batches,
                                         std::shared_ptr<SpareBuffers> spares) {
  std::size_t bytes = 0;
  for (const auto& batch : batches) bytes += batch.length;
  if (bytes <= open_at_once_bytes) co_return open_now(std::move(opening), std::move(batches), *spares);
  auto work = [opening = std::move(opening), batches = std::move(batches), spares = std::move(spares)]() mutable {
    return open_now(std::move(opening), std::move(batches), *spares);
  };
  auto job = async::run_blocking(std::move(work));
  co_return co_await std::move(job);
}

// The batches that have come after `first`. Past a small job, it goes on taking what comes until a full job is
// in or the job's window has passed since the first, so that the end of a transfer, or a pause in it, holds the
// records back no longer than that. Between looks it sleeps until the queue is full, the batches end or the
// window passes: `filled` hears of the first two, and the window's timer notifies it too.
net::awaitable<std::vector<secure::WholeRecords>> collect(SealedBatches& batches, std::shared_ptr<async::Wake> filled,
                                                          secure::WholeRecords first) {
  std::size_t bytes = first.length;
  std::vector<secure::WholeRecords> taken;
  taken.push_back(std::move(first));
  // The timer is armed only for a job that waits; its wake-up only makes the loop look at the clock again.
  net::steady_timer window(co_await net::this_coro::executor, job_window);
  bool window_started = false;
  for (;;) {
    const auto seen = filled->changes();
    for (auto& batch : batches.take_all()) {
      bytes += batch.length;
      taken.push_back(std::move(batch));
    }
    if (bytes <= open_at_once_bytes || bytes >= bytes_per_job || batches.closed() ||
        std::chrono::steady_clock::now() >= window.expiry()) {
      break;
    }
    if (!window_started) {
      window_started = true;
      window.async_wait([filled](boost::system::error_code error) {
        if (!error) filled->notify_one();
      });
    }
    auto woken = filled->wait_since(seen);
    co_await std::move(woken);
  }
  co_return taken;
}

// Opens the batches that have come since the last job, one job at a time and in order, and queues the chunks;
// closes the queue at the end of the batches or at the first refused record or message.
net::awaitable<void> open_batches(secure::RecordOpener opener, std::shared_ptr<SealedBatches> batches,
                                  std::shared_ptr<async::Wake> filled, std::shared_ptr<SpareBuffers> spares,
                                  std::shared_ptr<OpenedBatches> opened) {
  auto opening = std::make_unique<ChunkOpening>(ChunkOpening{std::move(opener), secure::MessageBuffer{}});
  for (;;) {
    auto popping = batches->pop();
    auto first = co_await std::move(popping);
    if (!first) break;
    auto collecting = collect(*batches, filled, std::move(*first));
    auto taken = co_await std::move(collecting);
    auto opening_batches = open_chunks(std::move(opening), std::move(taken), spares);
    auto chunks = co_await std::move(opening_batches);
    opening = std::move(chunks.opening);
    const bool ended = chunks.ended;
    auto pushed = opened->push(std::move(chunks));
    if (!co_await std::move(pushed) || ended) break;
  }
  opened->close();
  batches->close();
}

}  // namespace

net::awaitable<void> read_file_chunks(std::shared_ptr<SessionChannels> channels,
                                      std::shared_ptr<FileChunkInbox> inbox) {
  struct CloseAtEnd {
    ~CloseAtEnd() { inbox->close(); }
    FileChunkInbox* inbox;
  } close_at_end{inbox.get()};
  // Only the wait holds on, to the set's queues: holding the set would keep its accept loop and the media link
  // alive after the session let go of them.
  auto accepting = channels->accept(secure::file_channel);
  channels.reset();
  auto channel = co_await std::move(accepting);
  if (!channel) co_return;
  auto [records, opener] = std::move(*channel).into_sealed_reader();
  // Three steps in a row, each a task with a bounded queue to the next: the stream is read on while a job opens
  // what came before, and a job opens while the chunks of the one before go to the inbox.
  auto filled = std::make_shared<async::Wake>();
  auto batches = std::make_shared<SealedBatches>(sealed_batches_capacity);
  auto opened = std::make_shared<OpenedBatches>(opened_batches_capacity);
  auto spares = std::make_shared<SpareBuffers>(spare_buffers_capacity);
  async::TaskGroup steps(co_await net::this_coro::executor);
  steps.spawn(cut_records(std::move(records), batches, filled, spares));
  steps.spawn(open_batches(std::move(opener), batches, std::move(filled), spares, opened));
  for (;;) {
    auto popping = opened->pop();
    auto next = co_await std::move(popping);
    if (!next) co_return;
    for (auto& chunk : next->chunks) {
      auto pushed = inbox->push(std::move(chunk));
      if (!co_await std::move(pushed)) co_return;
    }
    if (next->ended) co_return;
  }
}

}  // namespace varno::session::file_transfer
