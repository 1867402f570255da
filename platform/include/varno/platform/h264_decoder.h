#pragma once
// H.264 decoding for the viewer: each received frame in, its decoded pictures out as RGBA. The decoder follows
// size changes in the stream and hands out pictures cropped to the stream's display area. One thread (the
// viewer's decoder thread) owns a decoder.
#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>
#include <vector>

#include "wire/bytes.h"

namespace varno::platform {

// One decoded picture: width × height × 4 bytes of RGBA, rows top to bottom without padding.
struct DecodedPicture {
  wire::Bytes rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Why a frame could not be decoded, or a decoder not opened.
enum class H264DecodeError : std::uint8_t {
  FrameTooLarge,    // the frame is longer than the decoder takes
  InvalidData,      // the frame is no H.264 the decoder can read
  UnknownFormat,    // the decoded picture is not planar 4:2:0
  PictureTooSmall,  // the decoded picture is smaller than the size it declares
  OutOfMemory,
  NoDecoder,        // the system has no H.264 decoder
  NoLibrary,        // the system's video library cannot be loaded
  Failed,           // any other failure of the decoder
};

[[nodiscard]] constexpr std::string_view text(H264DecodeError error) noexcept {
  switch (error) {
    case H264DecodeError::FrameTooLarge: return "frame too large";
    case H264DecodeError::InvalidData: return "invalid data found when processing input";
    case H264DecodeError::UnknownFormat: return "the decoder's picture has an unknown format";
    case H264DecodeError::PictureTooSmall: return "the decoder's picture is smaller than its size";
    case H264DecodeError::OutOfMemory: return "out of memory";
    case H264DecodeError::NoDecoder: return "no H.264 decoder";
    case H264DecodeError::NoLibrary: return "the video library cannot be loaded";
    case H264DecodeError::Failed: return "the decoder failed";
  }
  return "the decoder failed";
}

class H264Decoder {
 public:
  virtual ~H264Decoder() = default;

  // Decodes one frame (an H.264 byte stream with start codes) and gives its pictures in output order: usually one,
  // possibly none. A failure leaves the decoder usable for the next frame.
  [[nodiscard]] virtual std::expected<std::vector<DecodedPicture>, H264DecodeError> decode(wire::ByteView frame) = 0;

  // The same as decode for a frame that will not be shown: the frame is decoded (later frames may refer to it) but
  // its pictures are dropped without colour conversion.
  [[nodiscard]] virtual std::expected<void, H264DecodeError> feed(wire::ByteView frame) = 0;
};

[[nodiscard]] std::expected<std::unique_ptr<H264Decoder>, H264DecodeError> open_h264_decoder();

}  // namespace varno::platform
