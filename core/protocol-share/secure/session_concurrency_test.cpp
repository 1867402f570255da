#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "protocol-share/secure/testing/paired_sessions.h"

namespace varno::secure {
namespace {


constexpr int thread_count = 8;

TEST(SecureSessionConcurrency, SealsFromManyThreadsNeverShareANonce) {
  constexpr int per_thread = 300;
  auto p = test::paired_sessions("join-c");
  std::vector<std::vector<std::uint64_t>> nonces(thread_count);
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&, t] {
      std::uint64_t sequence = 0;
      for (int i = 0; i < per_thread; ++i) {
        // Alternate the forms: they all draw from one counter.
        auto record =
            i % 2 ? p.viewer->seal_message_record(9, wire::as_bytes("piece"))
                  : p.viewer->seal_stream_record(static_cast<std::uint8_t>(t + 1), sequence, wire::as_bytes("data"));
        ASSERT_TRUE(record);
        const std::size_t at = i % 2 ? 0 : 2;
        nonces[t].push_back(wire::read_be<std::uint64_t>(record->data() + at));
      }
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::uint64_t> all;
  for (const auto& n : nonces) all.insert(n.begin(), n.end());
  EXPECT_EQ(all.size(), std::size_t{thread_count * per_thread});
  EXPECT_EQ(*all.rbegin(), std::uint64_t{thread_count * per_thread - 1});
}

TEST(SecureSessionConcurrency, ADatagramOpenedFromManyThreadsIsAcceptedOnce) {
  constexpr int rounds = 100;
  auto p = test::paired_sessions("join-c");
  std::vector<wire::Bytes> datagrams;
  for (int i = 0; i < rounds; ++i)
    datagrams.push_back(*p.sharer->seal_message_record(9, wire::as_bytes("frame piece")));

  std::atomic<int> accepted[rounds] = {};
  std::barrier start(thread_count);
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < rounds; ++i) {
        start.arrive_and_wait();
        if (p.viewer->open_datagram(datagrams[i])) accepted[i].fetch_add(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < rounds; ++i) EXPECT_EQ(accepted[i].load(), 1) << "datagram " << i;
}

TEST(SecureSessionConcurrency, RecordsOfManyChannelsOpenFromManyThreads) {
  constexpr int per_thread = 200;
  auto p = test::paired_sessions("join-c");
  std::vector<std::vector<wire::Bytes>> records(thread_count);
  for (int t = 0; t < thread_count; ++t) {
    for (int i = 0; i < per_thread; ++i) {
      records[t].push_back(*p.sharer->seal_message_record(static_cast<std::uint8_t>(t + 1), wire::as_bytes("m")));
    }
  }
  std::atomic<int> accepted = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&, t] {
      for (const wire::Bytes& r : records[t]) {
        if (p.viewer->open_message_record(r)) accepted.fetch_add(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(accepted.load(), thread_count * per_thread);
}

}  // namespace
}  // namespace varno::secure
