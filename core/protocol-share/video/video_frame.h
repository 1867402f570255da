#pragma once
// One numbered encoded frame, as it enters the splitter on the sharer and leaves the assembler on the viewer.
#include <cstdint>

#include "wire/bytes.h"

namespace varno::video {

struct VideoFrame {
  wire::Bytes data;
  std::uint32_t frame_id = 0;
  std::uint32_t capture_ms = 0;
  bool key_frame = false;

  bool operator==(const VideoFrame&) const = default;
};

}  // namespace varno::video
