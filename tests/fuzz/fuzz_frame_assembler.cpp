// Drives a frame assembler with arbitrary datagrams, clock steps, idle reports and key-frame wishes, and checks
// that frames come out once and in order and that what it holds stays under its cap.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "protocol-share/video/frame_assembler.h"
#include "wire/fail_fast.h"

namespace {

using namespace varno;
using namespace varno::video;

void require(bool ok, const char* what) {
  if (!ok) wire::fail_fast(std::string("frame assembler: ") + what);
}

// Reads the input as a sequence of operations; the first byte chooses resend mode.
struct Reader {
  wire::ByteView in;
  bool empty() const { return in.empty(); }
  std::uint8_t byte() {
    const std::uint8_t b = in.front();
    in = in.subspan(1);
    return b;
  }
  wire::ByteView take(std::size_t n) {
    n = std::min(n, in.size());
    const wire::ByteView out = in.first(n);
    in = in.subspan(n);
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader r{{data, size}};
  if (r.empty()) return 0;
  FrameAssembler assembler((r.byte() & 1) != 0);
  Instant now{};
  std::optional<std::uint32_t> last_out;
  while (!r.empty()) {
    const std::uint8_t op = r.byte();
    switch (op % 4) {
      case 0: {  // one datagram: a length byte, then that many bytes
        const wire::ByteView piece = r.take(r.empty() ? 0 : r.byte());
        for (const auto& frame : assembler.push_piece(piece, now)) {
          // The highest id is the one id that may come twice: ids do not wrap.
          require(!last_out || frame.frame_id > *last_out || frame.frame_id == UINT32_MAX,
                  "frames out of order");
          last_out = frame.frame_id;
        }
        break;
      }
      case 1: {  // the clock moves on (or back) by up to 31 ms, then a repair pass
        const int step = op >> 2;
        now += std::chrono::milliseconds(step < 32 ? step : 31 - step);
        const auto repair = assembler.missing_pieces(now);
        require(repair.resends.size() <= 64, "more than 64 frames asked for");
        for (std::size_t i = 1; i < repair.resends.size(); ++i)
          require(repair.resends[i - 1].frame_id < repair.resends[i].frame_id, "resends out of order");
        break;
      }
      case 2: {  // an idle report
        std::uint32_t id = 0;
        for (const std::uint8_t b : r.take(4)) id = (id << 8) | b;
        assembler.note_complete(id);
        break;
      }
      default:
        assembler.set_need_keyframe();
        break;
    }
    require(assembler.held_bytes() <= max_held_bytes, "held bytes above the cap");
  }
  return 0;
}
