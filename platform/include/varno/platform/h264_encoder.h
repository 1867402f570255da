#pragma once
// H.264 encoding of NV12 pictures for screen sharing: low delay, baseline, key frames only at the start and on
// request, one call per picture. The capture thread owns the encoder and uses it from that thread only.
#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>
#include <vector>

#include "wire/bytes.h"

namespace varno::platform {

// Why a picture could not be encoded, or an encoder not opened.
enum class H264EncodeError : std::uint8_t {
  WrongSize,        // the picture does not have the encoder's size
  UnsupportedSize,  // the encoder cannot be opened for pictures of that size
  NoEncoder,        // the system has no H.264 encoder
  NoLibrary,        // the system's video library cannot be loaded
  OutOfMemory,
  Failed,           // any other failure of the encoder
};

[[nodiscard]] constexpr std::string_view text(H264EncodeError error) noexcept {
  switch (error) {
    case H264EncodeError::WrongSize: return "the picture does not match the encoder's size";
    case H264EncodeError::UnsupportedSize: return "the encoder cannot take this picture size";
    case H264EncodeError::NoEncoder: return "no H.264 encoder";
    case H264EncodeError::NoLibrary: return "the video library cannot be loaded";
    case H264EncodeError::OutOfMemory: return "out of memory";
    case H264EncodeError::Failed: return "the encoder failed";
  }
  return "the encoder failed";
}

class H264Encoder {
 public:
  virtual ~H264Encoder() = default;

  // Changes the mean bit rate unless the new one lies within 5 % of the current one (see bit_rate_moves).
  virtual void set_bit_rate(std::uint32_t bits_per_second) = 0;

  // Encodes one NV12 picture of width × height × 3 / 2 bytes (luma plane, then interleaved U, V rows, both with
  // stride width). The result holds the access units the encoder produced, each an H.264 byte stream with start
  // codes and, at key frames, its parameter sets in-band. time_ms is the capture time; key_frame asks for an IDR.
  [[nodiscard]] virtual std::expected<std::vector<wire::Bytes>, H264EncodeError> encode(wire::ByteView nv12,
                                                                                        std::uint32_t time_ms,
                                                                                        bool key_frame) = 0;

  virtual std::uint32_t width() const noexcept = 0;
  virtual std::uint32_t height() const noexcept = 0;
  virtual std::uint32_t bit_rate() const noexcept = 0;
};

// Opens an encoder for pictures of exactly width × height (both even, at least 2) at the given mean bit rate, or
// says why it cannot.
[[nodiscard]] std::expected<std::unique_ptr<H264Encoder>, H264EncodeError> open_h264_encoder(std::uint32_t width,
                                                                                            std::uint32_t height,
                                                                                            std::uint32_t bit_rate);

// Whether a change from current (taken as 1 when 0) to wanted moves the bit rate by more than 5 %.
[[nodiscard]] bool bit_rate_moves(std::uint32_t current, std::uint32_t wanted) noexcept;

// Whether the bytes hold an IDR slice: a three-byte start code 00 00 01 followed by a NAL header whose low five
// bits are 5 (a four-byte start code contains the three-byte one).
[[nodiscard]] bool contains_idr(wire::ByteView bytes) noexcept;

}  // namespace varno::platform
