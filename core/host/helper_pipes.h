#pragma once
// The core's side of the capture helper's two pipes: encoded frames, raw tiles and display notices come in on the
// frames pipe, input and video commands go out on the commands pipe. All fields are little-endian.
#include <atomic>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "host/capture_sink.h"
#include "varno/platform/input_injection.h"
#include "varno/platform/local_pipes.h"

namespace varno::host {

namespace helper_command {
struct Input {
  platform::InputEvent event;
};
struct WantKeyFrame {};
struct Refine {
  RefineRequest request;
};
struct BitRate {
  std::uint16_t permille = 1000;
  bool hold = false;
};
struct DisplayAndPause {
  std::optional<std::uint32_t> display;
  bool paused = false;
};
}  // namespace helper_command

using HelperCommand = std::variant<helper_command::Input, helper_command::WantKeyFrame, helper_command::Refine,
                                   helper_command::BitRate, helper_command::DisplayAndPause>;

[[nodiscard]] wire::Bytes encode_helper_command(const HelperCommand& command);

struct DisplayShown {
  std::uint32_t id = 0;
};
using HelperMessage = std::variant<EncodedFrame, RawTile, DisplayShown>;

struct PipeError {
  enum class Kind { End, Io, InvalidData };
  Kind kind = Kind::Io;
  std::string text;
};

// The frames pipe behind an 8192-byte buffer; large fields are read straight into their own buffers.
class BufferedPipeReader {
 public:
  explicit BufferedPipeReader(std::shared_ptr<platform::PipeStream> pipe) : pipe_(std::move(pipe)) {}
  [[nodiscard]] std::expected<void, PipeError> read_exact(std::span<std::uint8_t> into);

 private:
  std::shared_ptr<platform::PipeStream> pipe_;
  std::array<std::uint8_t, 8192> buffer_{};
  std::size_t start_ = 0, end_ = 0;
};

inline constexpr std::uint32_t max_helper_frame = 0x4000000;
inline constexpr std::uint32_t max_changed_blocks = 2048;
inline constexpr std::uint32_t max_tile_side = 8192;

// One record of the frames pipe, its limits checked as soon as their fields are read.
[[nodiscard]] std::expected<HelperMessage, PipeError> read_helper_message(BufferedPipeReader& reader);

// round(scale × 1000) within 1 and 1000.
[[nodiscard]] std::uint16_t permille_from_scale(double scale) noexcept;

// 32 lower-case hexadecimal digits of 16 random bytes, or the random source's failure.
[[nodiscard]] std::expected<std::string, std::string> make_helper_token();

struct HelperTiming {
  std::chrono::milliseconds open_for{10'000};   // how long a helper pipe may take to appear
  std::chrono::milliseconds open_every{20};
  std::chrono::milliseconds control_every{20};  // how often the sink's wishes are polled
  // How long stop waits for the helper to close its frames pipe before closing it from here.
  std::chrono::milliseconds reader_grace{1'000};
};

class HelperConnection {
 public:
  // Opens the helper's frames pipe, then its commands pipe, and starts the reader and control threads. The reader
  // hands frames, tiles and display notices to the sink, and tells it that the capture gave up when the helper
  // ends or breaks its pipe before stop; the control thread sends the sink's wishes.
  [[nodiscard]] static std::expected<std::unique_ptr<HelperConnection>, platform::LocalPipeError> connect(
      const std::string& token, const platform::PipePlaces& places, std::shared_ptr<CaptureSink> sink,
      HelperTiming timings = {});

  ~HelperConnection() { stop(); }

  // Writes one command whole under the commands lock; Closed once the pipe is closed.
  [[nodiscard]] std::expected<void, platform::LocalPipeError> send(const HelperCommand& command);

  // Ends the control thread, closes the commands pipe (the helper then ends and closes its frames pipe) and waits
  // for the reader. A helper that does not close its frames pipe within reader_grace has it shut from here, so
  // stop returns in bounded time; it blocks, so callers on an asynchronous runtime run it on the blocking pool.
  void stop();

  // Whether the reader has ended (the helper closed its pipe or sent a malformed record), and why.
  [[nodiscard]] std::optional<std::string> reader_ended() const;

  HelperConnection(std::shared_ptr<platform::PipeStream> frames, platform::PipeStream commands,
                   std::shared_ptr<CaptureSink> sink, HelperTiming timings);

 private:
  void reader_main();
  void control_main();

  std::shared_ptr<CaptureSink> sink_;
  HelperTiming timings_;
  std::shared_ptr<platform::PipeStream> frames_;
  std::mutex commands_lock_;
  std::optional<platform::PipeStream> commands_;
  std::atomic<bool> stop_{false};
  bool stopped_ = false;
  mutable std::mutex reader_lock_;
  std::condition_variable reader_done_;
  std::optional<std::string> reader_end_;
  std::thread reader_;
  std::thread control_;
};

}  // namespace varno::host
