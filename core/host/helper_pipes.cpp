#include "host/helper_pipes.h"

#include <cmath>
#include <cstring>

#include "wire/hex.h"
#include "wire/secure_random.h"

namespace varno::host {
namespace {

template <class T>
void append_le(wire::Bytes& out, T v) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void append_f32(wire::Bytes& out, float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  append_le(out, bits);
}

PipeError invalid(const char* text) { return {PipeError::Kind::InvalidData, text}; }

std::expected<std::uint32_t, PipeError> read_u32(BufferedPipeReader& r) {
  std::array<std::uint8_t, 4> b{};
  if (auto ok = r.read_exact(b); !ok) return std::unexpected(ok.error());
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

std::expected<wire::Bytes, PipeError> read_bytes(BufferedPipeReader& r, std::uint32_t n) {
  wire::Bytes out(n);
  if (auto ok = r.read_exact(out); !ok) return std::unexpected(ok.error());
  return out;
}

struct InputEncoder {
  wire::Bytes& out;
  void operator()(const platform::input_event::Move& e) {
    out.push_back(1);
    append_f32(out, e.x);
    append_f32(out, e.y);
  }
  void operator()(const platform::input_event::Button& e) {
    out.push_back(2);
    out.push_back(static_cast<std::uint8_t>(e.button + 1));
    out.push_back(e.down ? 1 : 0);
    append_f32(out, e.x);
    append_f32(out, e.y);
  }
  void operator()(const platform::input_event::Wheel& e) {
    out.push_back(3);
    append_le(out, static_cast<std::uint32_t>(e.horizontal));
    append_le(out, static_cast<std::uint32_t>(e.vertical));
  }
  void operator()(const platform::input_event::Key& e) {
    out.push_back(4);
    append_le(out, e.usage);
    out.push_back(e.down ? 1 : 0);
  }
  void operator()(const platform::input_event::Text& e) {
    out.push_back(8);
    append_le(out, e.unit);
  }
  void operator()(const platform::input_event::NextLanguage&) { out.push_back(5); }
  void operator()(const platform::input_event::SecureAttention&) { out.push_back(7); }
};

}  // namespace

wire::Bytes encode_helper_command(const HelperCommand& command) {
  wire::Bytes out;
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, helper_command::Input>) {
          std::visit(InputEncoder{out}, c.event);
        } else if constexpr (std::is_same_v<T, helper_command::WantKeyFrame>) {
          out.push_back(6);
        } else if constexpr (std::is_same_v<T, helper_command::Refine>) {
          out.push_back(9);
          append_le(out, c.request.width);
          append_le(out, c.request.height);
          append_le(out, static_cast<std::uint32_t>(c.request.areas.size()));
          for (const Area& a : c.request.areas) {
            append_le(out, a.x);
            append_le(out, a.y);
            append_le(out, a.width);
            append_le(out, a.height);
          }
        } else if constexpr (std::is_same_v<T, helper_command::BitRate>) {
          out.push_back(10);
          out.push_back(c.hold ? 1 : 0);
          append_le(out, c.permille);
        } else {
          out.push_back(11);
          append_le(out, c.display.value_or(0));
          out.push_back(c.paused ? 1 : 0);
        }
      },
      command);
  return out;
}

std::expected<void, PipeError> BufferedPipeReader::read_exact(std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    if (start_ < end_) {
      const std::size_t n = std::min(end_ - start_, into.size() - done);
      std::memcpy(into.data() + done, buffer_.data() + start_, n);
      start_ += n;
      done += n;
      continue;
    }
    // Large fields go straight into their own buffer; small ones through ours.
    const bool direct = into.size() - done >= buffer_.size();
    auto n = direct ? pipe_->read_some(into.subspan(done)) : pipe_->read_some(buffer_);
    if (!n) return std::unexpected(PipeError{PipeError::Kind::Io, std::string(platform::text(n.error()))});
    if (*n == 0) return std::unexpected(PipeError{PipeError::Kind::End, "the helper closed its pipe"});
    if (direct) {
      done += *n;
    } else {
      start_ = 0;
      end_ = *n;
    }
  }
  return {};
}

std::expected<HelperMessage, PipeError> read_helper_message(BufferedPipeReader& r) {
  std::array<std::uint8_t, 1> kind{};
  if (auto ok = r.read_exact(kind); !ok) return std::unexpected(ok.error());
  if (kind[0] == 3) {
    auto id = read_u32(r);
    if (!id) return std::unexpected(id.error());
    return DisplayShown{*id};
  }
  if (kind[0] == 2) {
    std::uint32_t f[6] = {};  // capture_ms, request_width, x, y, w, h
    for (auto& v : f) {
      auto x = read_u32(r);
      if (!x) return std::unexpected(x.error());
      v = *x;
    }
    const auto [capture_ms, request_width, x, y, w, h] = f;
    if (std::uint64_t{x} + w > max_tile_side || std::uint64_t{y} + h > max_tile_side)
      return std::unexpected(invalid("area outside the picture"));
    auto length = read_u32(r);
    if (!length) return std::unexpected(length.error());
    if (request_width > max_tile_side || *length > max_helper_frame || *length != std::uint64_t{w} * h * 4)
      return std::unexpected(invalid("tile of the wrong size"));
    auto pixels = read_bytes(r, *length);
    if (!pixels) return std::unexpected(pixels.error());
    return RawTile{.pixels = std::move(*pixels), .x = x, .y = y, .width = w, .height = h, .capture_ms = capture_ms,
                   .request_width = request_width};
  }
  // Every other kind is an encoded frame whose key flag is the kind's lowest bit.
  auto capture_ms = read_u32(r);
  if (!capture_ms) return std::unexpected(capture_ms.error());
  auto length = read_u32(r);
  if (!length) return std::unexpected(length.error());
  if (*length > max_helper_frame) return std::unexpected(invalid("frame too large"));
  auto bytes = read_bytes(r, *length);
  if (!bytes) return std::unexpected(bytes.error());
  auto n = read_u32(r);
  if (!n) return std::unexpected(n.error());
  if (*n > max_changed_blocks) return std::unexpected(invalid("changed blocks too large"));
  auto bitmap = read_bytes(r, *n);
  if (!bitmap) return std::unexpected(bitmap.error());
  std::optional<wire::Bytes> changed;
  if (*n > 0) changed = std::move(*bitmap);
  return EncodedFrame{.bytes = std::move(*bytes), .changed = std::move(changed), .capture_ms = *capture_ms,
                      .key = (kind[0] & 1) != 0};
}

std::uint16_t permille_from_scale(double scale) noexcept {
  const double p = std::round(scale * 1000);
  if (!(p >= 1)) return 1;
  return static_cast<std::uint16_t>(std::min(p, 1000.0));
}

std::expected<std::string, std::string> make_helper_token() {
  std::array<std::uint8_t, 16> random{};
  if (!wire::secure_random(random)) return std::unexpected("no system randomness");
  std::string token = wire::to_hex(random);
  return token;
}

namespace {

std::expected<platform::PipeStream, platform::LocalPipeError> open_with_retry(const platform::PipePlaces& places,
                                                                            const std::string& name,
                                                                            const HelperTiming& t) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto pipe = platform::open_helper_pipe(places, name);
    if (pipe) return pipe;
    if (std::chrono::steady_clock::now() - start >= t.open_for) return std::unexpected(pipe.error());
    std::this_thread::sleep_for(t.open_every);
  }
}

}  // namespace

std::expected<std::unique_ptr<HelperConnection>, platform::LocalPipeError> HelperConnection::connect(
    const std::string& token, const platform::PipePlaces& places, std::shared_ptr<CaptureSink> sink,
    HelperTiming timings) {
  const std::string base = "varno-helper-" + token;
  auto frames = open_with_retry(places, base + "-frames", timings);
  if (!frames) return std::unexpected(frames.error());
  auto commands = open_with_retry(places, base + "-commands", timings);
  if (!commands) return std::unexpected(commands.error());
  return std::make_unique<HelperConnection>(std::make_shared<platform::PipeStream>(std::move(*frames)),
                                            std::move(*commands), std::move(sink), timings);
}

HelperConnection::HelperConnection(std::shared_ptr<platform::PipeStream> frames, platform::PipeStream commands,
                                   std::shared_ptr<CaptureSink> sink, HelperTiming timings)
    : sink_(std::move(sink)), timings_(timings), frames_(std::move(frames)), commands_(std::move(commands)) {
  reader_ = std::thread([this] { reader_main(); });
  control_ = std::thread([this] { control_main(); });
}

std::expected<void, platform::LocalPipeError> HelperConnection::send(const HelperCommand& command) {
  const wire::Bytes bytes = encode_helper_command(command);
  std::lock_guard lock(commands_lock_);
  if (!commands_) return std::unexpected(platform::LocalPipeError::Closed);
  return commands_->write_all(bytes);
}

void HelperConnection::reader_main() {
  BufferedPipeReader reader(frames_);
  std::string why;
  for (;;) {
    auto m = read_helper_message(reader);
    if (!m) {
      why = std::move(m.error().text);
      break;
    }
    std::visit(
        [&](auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, EncodedFrame>)
            sink_->on_frame(std::move(v));
          else if constexpr (std::is_same_v<T, RawTile>)
            sink_->on_raw_tile(std::move(v));
          else
            sink_->on_display_shown(v.id);
        },
        *m);
  }
  // No more is read from the helper: a malformed stream stops its video.
  frames_->shut_down();
  {
    std::lock_guard lock(reader_lock_);
    reader_end_ = std::move(why);
    reader_done_.notify_all();
  }
  // A helper that ended or broke its pipe while nobody stopped it leaves the session without video for good:
  // the capture has given up, and the session ends rather than run on with a frozen picture.
  if (!stop_.load()) sink_->capture_gave_up();
}

void HelperConnection::control_main() {
  helper_command::BitRate last_rate;
  helper_command::DisplayAndPause last_display;
  while (!stop_.load()) {
    if (sink_->keyframe_asked()) (void)send(helper_command::WantKeyFrame{});
    if (auto r = sink_->take_refine_request()) (void)send(helper_command::Refine{std::move(*r)});
    const helper_command::BitRate rate{permille_from_scale(sink_->bit_rate_scale()), sink_->hold()};
    if (rate.permille != last_rate.permille || rate.hold != last_rate.hold) {
      (void)send(rate);
      last_rate = rate;
    }
    const helper_command::DisplayAndPause display{sink_->requested_display(), sink_->is_paused()};
    if (display.display != last_display.display || display.paused != last_display.paused) {
      (void)send(display);
      last_display = display;
    }
    std::this_thread::sleep_for(timings_.control_every);
  }
}

void HelperConnection::stop() {
  if (stopped_) return;
  stopped_ = true;
  stop_.store(true);
  // A helper that stopped reading its commands keeps a send blocked, holding the commands lock: ending the pipe
  // releases it. Only this function empties the record, so the pipe is there without taking the lock.
  if (commands_) commands_->shut_down();
  control_.join();
  {
    std::lock_guard lock(commands_lock_);
    commands_.reset();
  }
  {
    std::unique_lock lock(reader_lock_);
    if (!reader_done_.wait_for(lock, timings_.reader_grace, [&] { return reader_end_.has_value(); }))
      frames_->shut_down();
  }
  reader_.join();
}

std::optional<std::string> HelperConnection::reader_ended() const {
  std::lock_guard lock(reader_lock_);
  return reader_end_;
}

}  // namespace varno::host
