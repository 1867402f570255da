// ZRLE decoding of a 1920 × 1080 update stream, ours next to libvncclient decoding the same bytes in the same run.
// Each side reads the stream from a socket pair that a thread of its own fills, as it would read a server, and
// decodes the whole update into a fresh client (one new zlib stream per run). x_libvnc is libvncclient's time
// divided by ours: above 1 we are faster. The times count reading and decoding, not making the clients.
#include <benchmark/benchmark.h>
#include <rfb/rfbclient.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "protocol-vnc/server_reader.h"
#include "protocol-vnc/testing/zrle_test_encoder.h"

namespace varno::vnc {
namespace {

constexpr std::uint16_t width = 1920, height = 1080;
using Clock = std::chrono::steady_clock;

// Windows with title bars and lines of glyph-like two-colour marks on a flat background.
wire::Bytes desktop_picture() {
  wire::Bytes p(std::size_t{width} * height * 4);
  std::mt19937 rng(3);
  auto fill = [&](int x0, int y0, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (int y = y0; y < std::min<int>(y0 + h, height); ++y)
      for (int x = x0; x < std::min<int>(x0 + w, width); ++x) {
        std::uint8_t* q = p.data() + (std::size_t(y) * width + x) * 4;
        q[0] = r, q[1] = g, q[2] = b, q[3] = 255;
      }
  };
  fill(0, 0, width, height, 46, 52, 64);
  fill(0, height - 40, width, 40, 30, 30, 30);
  for (int w = 0; w < 4; ++w) {
    const int x0 = 80 + w * 420, y0 = 60 + w * 150, ww = 900, wh = 620;
    fill(x0, y0, ww, wh, 250, 250, 250);
    fill(x0, y0, ww, 32, 60, 90, 160);
    for (int line = 0; line < 36; ++line) {
      const int y = y0 + 44 + line * 16;
      for (int x = x0 + 12; x < x0 + ww - 40; x += 7) {
        if (rng() % 6 == 0) continue;  // spaces between words
        for (int gy = 0; gy < 10; ++gy)
          for (int gx = 0; gx < 6; ++gx)
            if (rng() % 3 == 0) fill(x + gx, y + gy, 1, 1, 20, 20, 20);
      }
    }
  }
  return p;
}

// Smooth gradients with sensor-like noise: almost every tile is raw.
wire::Bytes photo_picture() {
  wire::Bytes p(std::size_t{width} * height * 4);
  std::mt19937 rng(5);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* q = p.data() + (std::size_t(y) * width + x) * 4;
      const int n = static_cast<int>(rng() % 17) - 8;
      q[0] = static_cast<std::uint8_t>(std::clamp<int>(x * 255 / width + n, 0, 255));
      q[1] = static_cast<std::uint8_t>(std::clamp<int>(y * 255 / height + n, 0, 255));
      q[2] = static_cast<std::uint8_t>(std::clamp<int>((x + y) * 127 / (width + height) + 64 + n, 0, 255));
      q[3] = 255;
    }
  return p;
}

// One FramebufferUpdate of the whole screen in bands of 64 rows, as servers split a full update.
wire::Bytes update_stream(const wire::Bytes& picture) {
  test::ZrleEncoder z;
  wire::Bytes out{0, 0};
  wire::append_be<std::uint16_t>(out, (height + 63) / 64);
  for (std::uint16_t y = 0; y < height; y += 64) {
    const auto h = static_cast<std::uint16_t>(std::min<int>(64, height - y));
    const wire::Bytes r = z.rectangle(picture.data() + std::size_t{y} * width * 4, width * 4, 0, y, width, h);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// A socket pair whose far end a thread fills with the stream and then closes.
class Feed {
 public:
  explicit Feed(const wire::Bytes& stream) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) std::abort();
    writer_ = std::thread([this, &stream] {
      for (std::size_t at = 0; at < stream.size();) {
        const ssize_t n = ::write(fds_[1], stream.data() + at, stream.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      ::close(fds_[1]);
    });
  }
  ~Feed() {
    writer_.join();
    if (fds_[0] >= 0) ::close(fds_[0]);
  }
  int fd() const { return fds_[0]; }
  int release() { return std::exchange(fds_[0], -1); }

 private:
  int fds_[2];
  std::thread writer_;
};

// Ours: reads what has arrived and takes every event out of it until the update is done. `spent` gets the time
// from the first read to the end of the update; making the client (and its framebuffer) is not counted.
wire::Bytes decode_ours(const wire::Bytes& stream, Clock::duration& spent) {
  Feed feed(stream);
  ServerReader reader(width, height, std::make_shared<std::atomic<std::uint32_t>>(pack_size(width, height)));
  InputBuffer in;
  const auto start = Clock::now();
  for (;;) {
    auto event = reader.next(in);
    if (!event) std::abort();
    if (*event) {
      if ((*event)->kind == VncEventKind::update_done) break;
      continue;
    }
    const auto room = in.prepare(262'144);
    const ssize_t n = ::read(feed.fd(), room.data(), room.size());
    if (n <= 0) std::abort();
    in.commit(static_cast<std::size_t>(n));
  }
  spent += Clock::now() - start;
  return reader.framebuffer().pixels();
}

wire::Bytes decode_libvnc(const wire::Bytes& stream, Clock::duration& spent) {
  Feed feed(stream);
  rfbClient* client = rfbGetClient(8, 3, 4);  // 32 bits a pixel, red at bit 0: our pixel format
  client->width = width;
  client->height = height;
  // Zero-filled like ours, so that neither side's time counts the first touch of the framebuffer's pages.
  client->frameBuffer = static_cast<std::uint8_t*>(std::calloc(std::size_t{width} * height * 4, 1));
  std::memset(client->frameBuffer, 0, std::size_t{width} * height * 4);
  client->sock = feed.release();
  const auto start = Clock::now();
  if (!HandleRFBServerMessage(client)) std::abort();
  spent += Clock::now() - start;
  wire::Bytes pixels(client->frameBuffer, client->frameBuffer + std::size_t{width} * height * 4);
  std::free(client->frameBuffer);
  client->frameBuffer = nullptr;
  rfbClientCleanup(client);
  return pixels;
}

void quiet(const char*, ...) {}

bool same_colours(const wire::Bytes& a, const wire::Bytes& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); i += 4)
    if (std::memcmp(a.data() + i, b.data() + i, 3) != 0) return false;
  return true;
}

void ZrleDecode(benchmark::State& state, wire::Bytes (*make)()) {
  rfbClientLog = rfbClientErr = quiet;
  const wire::Bytes picture = make();
  const wire::Bytes stream = update_stream(picture);
  Clock::duration ours{}, theirs{};
  if (!same_colours(decode_ours(stream, ours), picture) || !same_colours(decode_libvnc(stream, theirs), picture)) {
    state.SkipWithError("a decoder got the picture wrong");
    return;
  }
  ours = theirs = {};
  for (auto _ : state) {
    benchmark::DoNotOptimize(decode_ours(stream, ours).data());
    benchmark::DoNotOptimize(decode_libvnc(stream, theirs).data());
  }
  state.counters["stream_MB"] = static_cast<double>(stream.size()) / 1e6;
  state.counters["ours_ms"] = std::chrono::duration<double, std::milli>(ours).count() / state.iterations();
  state.counters["libvnc_ms"] = std::chrono::duration<double, std::milli>(theirs).count() / state.iterations();
  state.counters["x_libvnc"] = std::chrono::duration<double>(theirs).count() / std::chrono::duration<double>(ours).count();
}

BENCHMARK_CAPTURE(ZrleDecode, desktop, desktop_picture)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(ZrleDecode, photo, photo_picture)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace varno::vnc

BENCHMARK_MAIN();
