#include "core_path_stages.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "async/thread_wake.h"
#include "host/capture_pictures.h"
#include "host/cursor.h"
#include "media/color.h"
#include "varno/platform/desktop_duplication.h"
#include "varno/platform/h264_decoder.h"
#include "varno/platform/h264_encoder.h"

namespace varno::bench {
namespace {

double median_of(std::vector<double> values) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  return values[values.size() / 2];
}

double ms_between(std::int64_t from_ns, std::int64_t to_ns) { return static_cast<double>(to_ns - from_ns) / 1e6; }

}  // namespace

CorePathStages measure_core_path_stages(const std::string& display, DrawLog& log, std::chrono::seconds window) {
  auto desktop = platform::x11_desktop(display);
  auto duplicator = desktop->open_duplicator(std::nullopt);
  auto decoder = platform::open_h264_decoder();
  if (!duplicator || !decoder) return {};
  async::ThreadWake wake;
  media::Picture current, previous;
  wire::Bytes nv12;
  std::unique_ptr<platform::H264Encoder> encoder;
  std::vector<double> taken, copied, converted, changed, encoded, decoded;
  std::optional<std::uint16_t> last_mark;
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + window;
  while (std::chrono::steady_clock::now() < end) {
    auto frame = (*duplicator)->next_frame(std::chrono::milliseconds(1000), wake);
    const std::int64_t t_taken = steady_ns();
    if (!frame || *frame != platform::FrameResult::updated) continue;
    std::swap(current, previous);
    host::copy_picture(**duplicator, current);
    const std::int64_t t_copied = steady_ns();
    color::bgra_to_nv12(current, nv12);
    const std::int64_t t_converted = steady_ns();
    (void)host::changed_blocks(current, previous);
    const std::int64_t t_changed = steady_ns();
    if (!encoder) {
      auto opened =
          platform::open_h264_encoder(current.width, current.height, host::base_bit_rate(current.width, current.height));
      if (!opened) return {};
      encoder = std::move(*opened);
    }
    const auto capture_ms = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    auto units = encoder->encode(nv12, capture_ms, !last_mark);
    const std::int64_t t_encoded = steady_ns();
    if (!units) return {};
    for (const auto& unit : *units) (void)(*decoder)->decode(unit);
    const std::int64_t t_decoded = steady_ns();
    // The number is black and white blocks, which read the same in BGRA as in RGBA.
    const auto mark = read_mark(current.pixels.data(), current.width, current.height);
    if (!mark || mark == last_mark) continue;
    const bool first = !last_mark;
    last_mark = mark;
    if (first) continue;  // the key frame and the codecs' set-up are no part of the running path
    taken.push_back(ms_between(log.shown_ns[*mark].load(), t_taken));
    copied.push_back(ms_between(t_taken, t_copied));
    converted.push_back(ms_between(t_copied, t_converted));
    changed.push_back(ms_between(t_converted, t_changed));
    encoded.push_back(ms_between(t_changed, t_encoded));
    decoded.push_back(ms_between(t_encoded, t_decoded));
  }
  return {.damage_to_taken = median_of(taken), .copy = median_of(copied), .to_nv12 = median_of(converted),
          .changed = median_of(changed), .encode = median_of(encoded), .decode = median_of(decoded),
          .pictures = static_cast<int>(taken.size())};
}

}  // namespace varno::bench
