#include <boost/asio/this_coro.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include "async/blocking.h"
#include "async/clock.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/senders.h"
#include "session/file_transfer/file_task.h"

namespace varno::session::inline file_transfer {

namespace net = boost::asio;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t chunk_bytes = 65'536;
// Datagrams queued on the link beyond this hold file data back, so that video goes first.
constexpr std::size_t busy_link_bytes = 1200;
constexpr auto pace_poll = 50ms;
constexpr auto progress_interval = 200ms;

struct ReadChunk {
  std::vector<std::uint8_t> data;
  bool ok = false;
};

// Sends every file; false at the first failure, true when done or stopped by the cancel flag.
net::awaitable<bool> send_all(SendJob& job, RecordWriter& writer) {
  std::uint64_t total = 0;
  for (const auto& file : job.files) total += file.size;
  std::uint64_t done = 0;
  auto last_progress = std::chrono::steady_clock::now();
  for (std::uint32_t index = 0; index < job.files.size(); ++index) {
    OutgoingFile& file = job.files[index];
    if (file.size == 0) {
      auto sent = co_await FileSender::send_chunk(writer, job.offer_id, index, ByteView{});
      if (!sent) co_return false;
    }
    std::uint64_t remaining = file.size;
    while (remaining > 0) {
      if (job.cancelled->load()) co_return true;
      if (job.pace && (job.connection.link()->queued_datagram_bytes() > busy_link_bytes || job.pace->hold())) {
        co_await async::sleep_for(pace_poll);
        auto state = co_await net::this_coro::cancellation_state;
        if (state.cancelled() != net::cancellation_type::none) co_return false;
        continue;
      }
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, chunk_bytes));
      auto read_piece = [fd = file.handle.get(), n] {
        ReadChunk chunk{std::vector<std::uint8_t>(n), false};
        chunk.ok = files::read_exactly(fd, chunk.data).has_value();
        return chunk;
      };
      auto reading = async::run_blocking(std::move(read_piece));
      auto read = co_await std::move(reading);
      if (!read.ok) co_return false;
      auto sent = co_await FileSender::send_chunk(
          writer, job.offer_id, index, ByteView(read.data));
      if (!sent) co_return false;
      remaining -= n;
      done += n;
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

net::awaitable<std::optional<FileWriterSlot::Held>> FileWriterSlot::hold() {
  auto freed = freed_.wait_until([this] { return !held_; });
  if (!co_await std::move(freed)) co_return std::nullopt;
  held_ = true;
  co_return Held(*this);
}

void FileWriterSlot::release() {
  held_ = false;
  freed_.notify_all();
}

net::awaitable<void> send_files(SendJob job) {
  bool ok = false;
  if (auto held = co_await job.writer->hold()) {
    auto& writer = held->writer();
    if (!writer) {
      auto channel = co_await SecureChannel::open(job.connection, file_channel);
      if (channel) writer.emplace(std::move(*channel).into_writer());
    }
    if (writer) ok = co_await send_all(job, *writer);
  }
  job.files.clear();
  (void)job.reports->try_push(SendReport{job.offer_id, ok});
}

}  // namespace varno::session::file_transfer
