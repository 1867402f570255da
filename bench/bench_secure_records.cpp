// Sealing and opening full stream records (16,383 payload bytes, the largest a writer sends) against bare
// ChaCha20-Poly1305 from OpenSSL on buffers of the same size. The counter `ratio` is our throughput over the
// bare cipher's; the goal is at least 0.85.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "protocol-share/secure/testing/paired_sessions.h"

namespace {

using namespace varno;

constexpr std::size_t payload_len = 0x3FFF;
constexpr std::size_t plaintext_len = 9 + payload_len;  // channel byte and sequence, then the payload


class Ours {
 public:
  void round_trip() {
    auto record = s_.sharer->seal_stream_record(4, sequence_, payload_);
    auto opened = s_.viewer->open_stream_record(wire::ByteView(*record).subspan(2));
    if (!opened) std::abort();
    benchmark::DoNotOptimize(opened->payload.data());
  }

 private:
  test::SessionPair s_ = test::paired_sessions("bench");
  wire::Bytes payload_ = wire::Bytes(payload_len, 0x5a);
  std::uint64_t sequence_ = 0;
};

// The bare cipher at its cheapest: contexts keyed once, only the nonce set per message, no allocation.
class Raw {
 public:
  Raw() {
    const std::uint8_t key[32] = {7};
    EVP_EncryptInit_ex2(seal_.get(), EVP_chacha20_poly1305(), key, nullptr, nullptr);
    EVP_DecryptInit_ex2(open_.get(), EVP_chacha20_poly1305(), key, nullptr, nullptr);
  }

  void round_trip() {
    std::uint8_t iv[12] = {};
    for (int i = 0; i < 8; ++i) iv[4 + i] = static_cast<std::uint8_t>(nonce_ >> (8 * i));
    ++nonce_;
    int len = 0;
    EVP_EncryptInit_ex2(seal_.get(), nullptr, nullptr, iv, nullptr);
    EVP_EncryptUpdate(seal_.get(), sealed_.data(), &len, plain_.data(), static_cast<int>(plain_.size()));
    EVP_EncryptFinal_ex(seal_.get(), sealed_.data() + len, &len);
    EVP_CIPHER_CTX_ctrl(seal_.get(), EVP_CTRL_AEAD_GET_TAG, 16, sealed_.data() + plain_.size());

    EVP_DecryptInit_ex2(open_.get(), nullptr, nullptr, iv, nullptr);
    EVP_DecryptUpdate(open_.get(), opened_.data(), &len, sealed_.data(), static_cast<int>(plain_.size()));
    EVP_CIPHER_CTX_ctrl(open_.get(), EVP_CTRL_AEAD_SET_TAG, 16, sealed_.data() + plain_.size());
    if (EVP_DecryptFinal_ex(open_.get(), opened_.data() + len, &len) != 1) std::abort();
    benchmark::DoNotOptimize(opened_.data());
  }

 private:
  using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
  Ctx seal_{EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free};
  Ctx open_{EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free};
  wire::Bytes plain_ = wire::Bytes(plaintext_len, 0x5a);
  wire::Bytes sealed_ = wire::Bytes(plaintext_len + 16);
  wire::Bytes opened_ = wire::Bytes(plaintext_len);
  std::uint64_t nonce_ = 0;
};

template <class Impl>
void BM_RoundTrip(benchmark::State& state) {
  Impl impl;
  for (auto _ : state) impl.round_trip();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload_len));
}
BENCHMARK(BM_RoundTrip<Ours>)->Name("seal_open_stream_record");
BENCHMARK(BM_RoundTrip<Raw>)->Name("seal_open_bare_chacha20_poly1305");

// Both in alternating batches within one run, so that both see the same machine load.
void BM_OursOverRaw(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  constexpr int batch = 64;
  Ours ours;
  Raw raw;
  clock::duration ours_time{}, raw_time{};
  for (auto _ : state) {
    auto t0 = clock::now();
    for (int i = 0; i < batch; ++i) ours.round_trip();
    auto t1 = clock::now();
    for (int i = 0; i < batch; ++i) raw.round_trip();
    auto t2 = clock::now();
    ours_time += t1 - t0;
    raw_time += t2 - t1;
  }
  state.counters["ratio"] = std::chrono::duration<double>(raw_time).count() /
                            std::chrono::duration<double>(ours_time).count();
}
BENCHMARK(BM_OursOverRaw)->Name("ours_over_bare_throughput");

}  // namespace

BENCHMARK_MAIN();
