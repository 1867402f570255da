#pragma once
// The capture helper's side of its two sockets: the commands it reads, each field checked as soon as it is read,
// and the messages it writes. The formats are the ones the core's helper connection speaks; every number is
// little-endian.
#include <cstdint>
#include <expected>
#include <span>

#include "host/helper_pipes.h"

namespace varno::service::inline helper {

// Where a command's bytes come from: exact reads, an end of the stream or a read failure as a PipeError.
class ExactReader {
 public:
  virtual ~ExactReader() = default;
  [[nodiscard]] virtual std::expected<void, host::PipeError> read_exact(std::span<std::uint8_t> into) = 0;
};

// A reader over the buffered commands socket.
class SocketReader : public ExactReader {
 public:
  explicit SocketReader(std::shared_ptr<platform::PipeStream> pipe) : reader_(std::move(pipe)) {}
  [[nodiscard]] std::expected<void, host::PipeError> read_exact(std::span<std::uint8_t> into) override {
    return reader_.read_exact(into);
  }

 private:
  host::BufferedPipeReader reader_;
};

inline constexpr std::uint32_t max_refine_side = 8192;
inline constexpr std::uint32_t max_refine_areas = 16384;
inline constexpr std::int32_t max_wheel_amount = 12000;

// One command; the first failed check ends the reading with an invalid-data failure naming it, and no later
// field of that command is read.
[[nodiscard]] std::expected<host::HelperCommand, host::PipeError> parse_helper_command(ExactReader& reader);

// The frames socket's messages, each built whole for one write.
[[nodiscard]] wire::Bytes encode_encoded_frame(const host::EncodedFrame& frame);
[[nodiscard]] wire::Bytes encode_raw_tile(const host::RawTile& tile);
[[nodiscard]] wire::Bytes encode_display_notice(std::uint32_t display);

}  // namespace varno::service::helper
