// A 256 MiB file through the session's file transfer (offer, answer, sealed chunks on the files channel, part
// file, saved file) next to a raw stream copy of the same bytes over the same link, on loopback: the direct
// QUIC link, and the relay's WebSocket link through the test relay. The raw copy runs first on the fresh link,
// then the session's channels and file transfer start on it. Everything runs on the benchmark's thread but the
// file transfer's disk reads, which go to the blocking pool as in the program. file_to_raw is the file's
// throughput over the raw copy's in the median pair (goal: at least 0.85 over the direct link, 0.8 over the relay).
// Each pair times its raw copy and its file one right after the other, but a shared machine's speed still drifts
// between the two: a pair now and then strays by a third either way when the other tenants took time from one of
// its copies. The median pair leaves such a pair out; the ratio over all pairs is printed beside it.
//
// The blocking pool is started before the first pair: in the program a session has opened its media through it
// before any file can be offered, and here the start of its threads would fall on the first pair's file alone.
// For the same reason one pair goes first untimed: a process's first transfer grows the heap of every thread that
// takes part to a transfer's working set, some twenty thousand page faults that a program pays once in its life,
// not with every file.
#include <benchmark/benchmark.h>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/system_executor.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "fixtures/relay_ws.h"
#include "median.h"
#include "session/file_transfer/testing/file_test_support.h"
#include "transport/relay_link.h"

namespace varno::session {
namespace {

namespace fs = std::filesystem;
namespace net = boost::asio;
using namespace net::experimental::awaitable_operators;
using test::FilePair;
using test::TempFolder;
using Clock = std::chrono::steady_clock;

constexpr std::size_t file_bytes = 256 * 1024 * 1024;
constexpr std::size_t write_bytes = 64 * 1024;

// The file's bytes, on disk for the transfer and in memory for the raw copy.
struct BigFile {
  BigFile() : bytes(file_bytes) {
    std::mt19937_64 generator(7);
    for (std::size_t at = 0; at < bytes.size(); at += 8) {
      const auto word = generator();
      std::memcpy(bytes.data() + at, &word, 8);
    }
    path = folder.path / "big.bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    // On disk before the first run: the kernel writing 256 MiB back in the background would slow that run alone.
    const int fd = ::open(path.c_str(), O_RDONLY);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced) throw std::runtime_error("the file could not be written to disk");
  }
  TempFolder folder;
  fs::path path;
  wire::Bytes bytes;
};

BigFile& big_file() {
  static BigFile file;
  return file;
}

// Seconds that the raw copy took on the links that the pair was last made with, and the benchmark thread's CPU
// seconds in that time: wall time beyond them is time that thread spent waiting.
double raw_copy_seconds = 0;
double raw_copy_cpu_seconds = 0;

using bench::thread_cpu_seconds;

// The file's bytes from the sharer to the viewer on one stream, written and read 64 KiB at a time; the time
// until the viewer has read the last byte.
net::awaitable<double> raw_copy(std::shared_ptr<transport::MediaLink> from, std::shared_ptr<transport::MediaLink> to) {
  const wire::ByteView bytes(big_file().bytes);
  const double cpu_start = thread_cpu_seconds();
  const auto start = Clock::now();
  auto send = [&]() -> net::awaitable<void> {
    auto stream = co_await from->open_stream();
    if (!stream) throw std::runtime_error(stream.error().text);
    for (std::size_t sent = 0; sent < bytes.size();) {
      auto n = co_await (*stream)->write(bytes.subspan(sent, std::min(write_bytes, bytes.size() - sent)));
      if (!n) throw std::runtime_error(n.error().text);
      sent += *n;
    }
    (void)co_await (*stream)->shutdown();
  };
  auto receive = [&]() -> net::awaitable<void> {
    auto stream = co_await to->accept_stream();
    if (!stream) throw std::runtime_error(stream.error().text);
    wire::Bytes buffer(write_bytes);
    for (std::size_t got = 0; got < bytes.size();) {
      auto n = co_await (*stream)->read(buffer);
      if (!n || *n == 0) throw std::runtime_error("the raw copy ended early");
      got += *n;
    }
    (void)co_await (*stream)->shutdown();
  };
  co_await (send() && receive());
  raw_copy_cpu_seconds = thread_cpu_seconds() - cpu_start;
  co_return std::chrono::duration<double>(Clock::now() - start).count();
}

FilePair::Links quic_after_raw_copy(FilePair& pair) {
  auto links = FilePair::quic_links(pair);
  raw_copy_seconds = pair.run(raw_copy(links.sharer, links.viewer));
  return links;
}

FilePair::Links relay_after_raw_copy(FilePair& pair) {
  auto relay = std::make_shared<fixture::TestRelay>(pair.io.get_executor());
  using LinkPair = std::pair<std::shared_ptr<transport::MediaLink>, std::shared_ptr<transport::MediaLink>>;
  auto connecting = [](std::string url) -> net::awaitable<LinkPair> {
    const wire::Bytes ticket{'f', 'i', 'l', 'e', 's'};
    auto [sharer, viewer] = co_await (transport::RelayLink::connect(url, ticket, false) &&
                                      transport::RelayLink::connect(url, ticket, true));
    if (!sharer || !viewer) throw std::runtime_error("no relay link");
    co_return LinkPair{std::move(*sharer), std::move(*viewer)};
  };
  auto [sharer, viewer] = pair.run(connecting(relay->url()));
  raw_copy_seconds = pair.run(raw_copy(sharer, viewer));
  return {viewer, sharer, [] {}, relay};
}

// Sends the file from the sharer to the viewer, which accepts it into a folder of its own; the time from the
// offer to the saved file. Adds the benchmark thread's CPU seconds in that time to `cpu`.
double send_file(FilePair& pair, double& cpu) {
  TempFolder in;
  const double cpu_start = thread_cpu_seconds();
  const auto start = Clock::now();
  if (!pair.send(pair.sharer, {big_file().path})) throw std::runtime_error("the offer was refused");
  const auto offered = pair.next_event_of(pair.viewer, FileEvent::Kind::offered);
  pair.accept(pair.viewer, offered, in.path);
  const auto received = pair.next_event_of(pair.viewer, FileEvent::Kind::received);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  cpu += thread_cpu_seconds() - cpu_start;
  if (received.saved_paths.size() != 1 || fs::file_size(received.saved_paths[0]) != file_bytes)
    throw std::runtime_error("the file did not arrive whole");
  return seconds;
}

// Starts the threads of the pool that run_blocking hands its work to, and waits until one of them has run.
void start_blocking_pool() {
  std::promise<void> ran;
  net::post(net::system_executor(), [&ran] { ran.set_value(); });
  ran.get_future().wait();
}

void transfer_against_raw_copy(benchmark::State& state, FilePair::LinkMaker links, const char* path, double goal) {
  (void)big_file();
  start_blocking_pool();
  double raw = 0, file = 0, raw_cpu = 0, file_cpu = 0;
  std::vector<double> ratios;
  try {
    {
      FilePair first(FilePair::Flags{}, links);
      double untimed_cpu = 0;
      (void)send_file(first, untimed_cpu);
    }
    for (auto _ : state) {
      FilePair pair(FilePair::Flags{}, links);
      const double raw_seconds = raw_copy_seconds;
      const double file_seconds = send_file(pair, file_cpu);
      raw += raw_seconds;
      raw_cpu += raw_copy_cpu_seconds;
      file += file_seconds;
      ratios.push_back(raw_seconds / file_seconds);
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  std::string each;
  for (const double ratio : ratios) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%.2f", each.empty() ? "" : ", ", ratio);
    each += text;
  }
  const double median = bench::median(ratios);
  const double runs = static_cast<double>(state.iterations());
  state.counters["raw_MBps"] = runs * file_bytes / raw / 1e6;
  state.counters["file_MBps"] = runs * file_bytes / file / 1e6;
  state.counters["file_to_raw"] = median;
  // Busy shares of the benchmark thread, which runs both ends: below 1 it waited for the other threads.
  state.counters["raw_busy"] = raw_cpu / raw;
  state.counters["file_busy"] = file_cpu / file;
  std::printf(
      "256 MiB file over the %s: %.0f MB/s, raw stream copy %.0f MB/s: median pair's ratio %.2f (over all pairs %.2f; "
      "each pair %s; goal at least %.2f: %s)\n",
      path, runs * file_bytes / file / 1e6, runs * file_bytes / raw / 1e6, median, raw / file, each.c_str(), goal,
      median >= goal ? "met" : "MISSED");
}

void BM_FileOverQuic(benchmark::State& state) {
  transfer_against_raw_copy(state, quic_after_raw_copy, "direct QUIC link", 0.85);
}
void BM_FileOverRelayWebSocket(benchmark::State& state) {
  transfer_against_raw_copy(state, relay_after_raw_copy, "relay's WebSocket link", 0.8);
}

// Five pairs each, an odd number for a median that is one pair's own.
BENCHMARK(BM_FileOverQuic)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileOverRelayWebSocket)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varno::session

BENCHMARK_MAIN();
