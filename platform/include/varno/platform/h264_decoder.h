#pragma once
// H.264 decoding for the viewer: each received frame in, its decoded pictures out as RGBA. The decoder follows
// size changes in the stream and hands out pictures cropped to the stream's display area. One thread (the
// viewer's decoder thread) owns a decoder.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "wire/bytes.h"

namespace varno::platform {

// One decoded picture: width × height × 4 bytes of RGBA, rows top to bottom without padding.
struct DecodedPicture {
  Bytes rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class H264Decoder {
 public:
  virtual ~H264Decoder() = default;

  // Decodes one frame (an H.264 byte stream with start codes) and gives its pictures in output order: usually one,
  // possibly none. A failure leaves the decoder usable for the next frame.
  [[nodiscard]] virtual std::expected<std::vector<DecodedPicture>, std::string> decode(ByteView frame) = 0;

  // The same as decode for a frame that will not be shown: the frame is decoded (later frames may refer to it) but
  // its pictures are dropped without colour conversion.
  [[nodiscard]] virtual std::expected<void, std::string> feed(ByteView frame) = 0;
};

// The text of a decoded picture that does not fit its own size.
inline constexpr const char* picture_smaller_than_size = "the decoder's picture is smaller than its size";

[[nodiscard]] std::expected<std::unique_ptr<H264Decoder>, std::string> open_h264_decoder();

}  // namespace varno::platform
