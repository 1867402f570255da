// Arbitrary server bytes against the VNC client's message reader and its ZRLE decoder: whatever the server sends,
// the reader stays inside the framebuffer and its buffers, and the framebuffer keeps the size it announced. The
// first two bytes pick the screen size; the rest arrive in pieces whose lengths the input also picks, so that
// messages split at any point are covered.
#include <algorithm>

#include "protocol-vnc/server_reader.h"
#include "wire/fail_fast.h"

namespace {

using namespace varno;
using namespace varno::vnc;

void require(bool ok) {
  if (!ok) wire::fail_fast("a fuzz check failed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const auto width = static_cast<std::uint16_t>(1 + data[0] % 200);
  const auto height = static_cast<std::uint16_t>(1 + data[1] % 200);
  const std::size_t piece = 1 + data[2] % 64 * 37;
  data += 3;
  size -= 3;
  auto screen = std::make_shared<std::atomic<std::uint32_t>>(pack_size(width, height));
  ServerReader reader(width, height, screen);
  InputBuffer in;
  for (std::size_t at = 0; at < size;) {
    const std::size_t n = std::min(piece, size - at);
    in.append(wire::ByteView(data + at, n));
    at += n;
    for (;;) {
      auto event = reader.next(in);
      if (!event) return 0;
      if (!*event) break;
      const auto& fb = reader.framebuffer();
      require(fb.pixels().size() == std::size_t{fb.width()} * fb.height() * 4);
      require(screen->load() == pack_size(fb.width(), fb.height()));
      if ((*event)->kind == VncEventKind::drawn) require(fb.contains((*event)->rect));
      if (const auto& c = reader.cursor())
        require(c->rgba.size() == std::size_t{c->width} * c->height * 4 && c->hot_x < c->width && c->hot_y < c->height);
    }
  }
  return 0;
}
