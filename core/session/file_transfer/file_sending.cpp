#include <boost/asio/this_coro.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "async/blocking.h"
#include "async/both.h"
#include "async/clock.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/senders.h"
#include "session/file_transfer/file_task.h"

namespace varno::session::inline file_transfer {

namespace net = boost::asio;
using namespace std::chrono_literals;

namespace {

constexpr std::uint64_t chunk_bytes = 65'536;
// Datagrams queued on the link beyond this hold file data back, so that video goes first.
constexpr std::size_t busy_link_bytes = 1200;
constexpr auto pace_poll = 50ms;
constexpr auto progress_interval = 200ms;

// What one blocking job reads of a file: pieces enough that the hand-over to the blocking pool and back stays a
// small share of the job, each sealed as its own FileChunk.
constexpr std::uint64_t bytes_per_read_job = 16 * chunk_bytes;

// Pieces of a file read and sealed, ready for the file writer.
struct SealedPieces {
  secure::SealedRecords records;
  std::uint64_t bytes = 0;
  bool ok = false;
};

// Reads `bytes` from the file's current position in pieces of at most 64 KiB, each exactly, and seals each as a
// FileChunk of the file: the disk and the cryptography both stay off the task's thread.
net::awaitable<SealedPieces> read_and_seal(int fd, std::uint32_t offer, std::uint32_t file, std::uint64_t bytes,
                                           secure::RecordSealer sealer) {
  auto work = [fd, offer, file, bytes, sealer = std::move(sealer)]() mutable {
    SealedPieces pieces;
    std::vector<std::uint8_t> piece;
    for (std::uint64_t left = bytes; left > 0;) {
      piece.resize(static_cast<std::size_t>(std::min(left, chunk_bytes)));
      if (!files::read_exactly(fd, piece) || !secure::FileSender::seal_chunk(sealer, offer, file, piece)) return pieces;
      left -= piece.size();
    }
    pieces.records = sealer.take();
    pieces.bytes = bytes;
    pieces.ok = true;
    return pieces;
  };
  auto job = async::run_blocking(std::move(work));
  co_return co_await std::move(job);
}

// Sends every file; false at the first failure, true when done or stopped by the cancel flag. While one batch
// of pieces goes out, the next is read and sealed, one job at a time and in file order; a batch still in hand
// when the transfer stops is dropped unwritten, and the writer's numbering stays where it was. The buffer of a
// batch written takes the batch after next: two buffers serve the whole transfer.
net::awaitable<bool> send_all(SendJob& job, secure::RecordWriter& writer) {
  wire::Bytes spare;
  std::uint64_t total = 0;
  for (const auto& file : job.files) total += file.size;
  std::uint64_t done = 0;
  auto last_progress = std::chrono::steady_clock::now();
  for (std::uint32_t index = 0; index < job.files.size(); ++index) {
    OutgoingFile& file = job.files[index];
    if (file.size == 0) {
      auto sent = co_await secure::FileSender::send_chunk(writer, job.offer_id, index, wire::ByteView{});
      if (!sent) co_return false;
    }
    const int fd = file.handle.get();
    std::uint64_t remaining = file.size;
    std::uint64_t unread = file.size;
    std::optional<SealedPieces> ahead;
    while (remaining > 0) {
      if (job.cancelled->load()) co_return true;
      if (job.pace && (job.connection.link()->queued_datagram_bytes() > busy_link_bytes || job.pace->hold())) {
        auto pause = async::sleep_for(pace_poll);
        co_await std::move(pause);
        continue;
      }
      if (!ahead) {
        const std::uint64_t n = std::min(unread, bytes_per_read_job);
        auto reading = read_and_seal(fd, job.offer_id, index, n, writer.sealer(std::move(spare)));
        ahead = co_await std::move(reading);
        unread -= n;
      }
      SealedPieces pieces = std::move(*ahead);
      ahead.reset();
      if (!pieces.ok) co_return false;
      std::expected<wire::Bytes, secure::SecureError> sent;
      if (unread > 0) {
        const std::uint64_t n = std::min(unread, bytes_per_read_job);
        auto reading =
            read_and_seal(fd, job.offer_id, index, n, writer.sealer_after(pieces.records, std::move(spare)));
        auto writing = writer.write_sealed(std::move(pieces.records));
        auto together = async::both(std::move(reading), std::move(writing));
        auto [next, written] = co_await std::move(together);
        ahead = std::move(next);
        unread -= n;
        sent = std::move(written);
      } else {
        auto writing = writer.write_sealed(std::move(pieces.records));
        sent = co_await std::move(writing);
      }
      if (!sent) co_return false;
      spare = std::move(*sent);
      remaining -= pieces.bytes;
      done += pieces.bytes;
      if (const auto now = std::chrono::steady_clock::now(); now - last_progress >= progress_interval) {
        last_progress = now;
        (void)job.events->try_push(FileEvent::progress(job.offer_id, false, done, total));
      }
    }
    file.handle.reset();
  }
  co_return true;
}

}  // namespace

net::awaitable<FileWriterSlot::Held> FileWriterSlot::hold() {
  auto freed = freed_.wait_until([this] { return !held_; });
  co_await std::move(freed);
  held_ = true;
  co_return Held(*this);
}

void FileWriterSlot::release() {
  held_ = false;
  freed_.notify_all();
}

net::awaitable<void> send_files(SendJob job) {
  bool ok = false;
  {
    auto holding = job.writer->hold();
    auto held = co_await std::move(holding);
    auto& writer = held.writer();
    if (!writer) {
      auto channel = co_await secure::SecureChannel::open(job.connection, secure::file_channel);
      if (channel) writer.emplace(std::move(*channel).into_writer());
    }
    if (writer) ok = co_await send_all(job, *writer);
  }
  job.files.clear();
  (void)job.reports->try_push(SendReport{job.offer_id, ok});
}

}  // namespace varno::session::file_transfer
