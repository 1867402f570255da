#include "host/screen_share.h"

#include <array>
#include <future>

#include "host/capture_pictures.h"
#include "host/cursor.h"
#include "media/color.h"

namespace varno::host {

void CaptureStatus::publish(const void* capture, platform::DisplayArea display) {
  std::lock_guard lock(lock_);
  owner_ = capture;
  display_ = display;
}

void CaptureStatus::withdraw(const void* capture) {
  std::lock_guard lock(lock_);
  if (owner_ != capture) return;
  owner_ = nullptr;
  display_.reset();
}

std::optional<platform::DisplayArea> CaptureStatus::get() const {
  std::lock_guard lock(lock_);
  return display_;
}

namespace {

using Clock = std::chrono::steady_clock;

// The capture thread's state and loop.
class CaptureLoop {
 public:
  CaptureLoop(CaptureSetup setup, std::shared_ptr<std::atomic<bool>> stop)
      : s_(std::move(setup)), stop_(std::move(stop)), started_(Clock::now()) {}

  // The first open: a failure ends the start; a screen we may not read is reported hidden and retried.
  std::expected<void, std::string> setup() {
    requested_ = s_.sink->requested_display();
    auto d = s_.desktop->open_duplicator(requested_);
    if (!d) {
      if (d.error().kind == platform::OpenError::Kind::Failed) return std::unexpected(d.error().text);
      s_.sink->on_screen_hidden(true);
      return {};
    }
    opened(std::move(*d));
    return {};
  }

  void run() {
    const async::ThreadWake& wake = s_.sink->wishes_wake();
    for (;;) {
      // Wishes are read after this, and one written later signals again, so no wait below sleeps through it.
      wake.clear();
      if (stop_->load()) return;
      if (s_.sink->is_paused()) {
        duplicator_.reset();
        requested_.reset();
        key_wanted_ = true;
        (void)wake.wait_for(s_.timings.still_wait);
        continue;
      }
      const auto wanted = s_.sink->requested_display();
      if (!duplicator_ || wanted != requested_) {
        if (auto r = reopen(wanted); !r) {
          if (failed(r.error())) return;
        }
        continue;
      }
      // A picture taken before the next encode is due would be replaced unsent: a screen that changes all the
      // time is read once per frame, not as often as the X server allows.
      if (last_encode_) std::this_thread::sleep_until(*last_encode_ + s_.timings.encode_interval);
      // The asks are taken before the wait, so that one made before the wake was cleared is not slept through.
      key_wanted_ = s_.sink->keyframe_asked() || key_wanted_;
      answer_refine();
      // A picture still to send only takes in what came meanwhile; otherwise sleep until the screen or a wish
      // changes.
      const bool due = (got_new_ || key_wanted_) && !duplicator_->picture().pixels.empty() && !s_.sink->hold();
      auto frame = duplicator_->next_frame(due ? std::chrono::milliseconds(0) : s_.timings.still_wait, wake);
      if (!frame) {
        if (failed(std::string(platform::text(frame.error())))) return;
        continue;
      }
      if (*frame == platform::FrameResult::access_lost) {
        duplicator_.reset();
        open_failed_ = true;
        continue;
      }
      if (*frame == platform::FrameResult::updated) got_new_ = true;
      const media::Rows changed = duplicator_->take_changed_rows();
      current_.stale = current_.stale | changed;
      previous_.stale = previous_.stale | changed;

      const auto now = Clock::now();
      bool time_to_encode = !last_encode_ || now - *last_encode_ >= s_.timings.encode_interval;
      if (time_to_encode) time_to_encode = !duplicator_->picture().pixels.empty() && !s_.sink->hold();
      if (!time_to_encode) continue;
      if (!got_new_ && !key_wanted_) {
        got_new_ = false;
        continue;
      }
      if (auto r = encode_pass(); !r) {
        if (failed(r.error())) return;
        continue;
      }
      last_encode_ = Clock::now();
      key_wanted_ = false;
      got_new_ = false;
    }
  }

 private:
  void opened(std::unique_ptr<platform::Duplicator> d) {
    duplicator_ = std::move(d);
    current_.stale = previous_.stale = all_rows;
    s_.sink->on_screen_hidden(false);
    s_.status->publish(stop_.get(), duplicator_->display());
    s_.sink->on_display_shown(duplicator_->display().id);
  }

  // Opens the asked display. The pass ends after an open either way.
  std::expected<void, std::string> reopen(std::optional<std::uint32_t> wanted) {
    if (open_failed_) std::this_thread::sleep_for(s_.timings.retry_wait);
    duplicator_.reset();
    requested_ = wanted;
    auto d = s_.desktop->open_duplicator(wanted);
    if (!d) {
      if (d.error().kind == platform::OpenError::Kind::Failed) return std::unexpected(d.error().text);
      s_.sink->on_screen_hidden(true);
      open_failed_ = true;
      key_wanted_ = true;
      return {};
    }
    opened(std::move(*d));
    open_failed_ = false;
    key_wanted_ = true;
    return {};
  }

  void answer_refine() {
    auto request = s_.sink->take_refine_request();
    const media::Picture& current = current_.picture;
    if (!request || !picture_ready_ || request->width != current.width || request->height != current.height) return;
    for (const Area& a : request->areas) {
      auto bytes = copy_rect(current, a);
      if (!bytes) continue;
      s_.sink->on_raw_tile(RawTile{.pixels = std::move(*bytes), .x = a.x, .y = a.y, .width = a.width,
                                   .height = a.height, .capture_ms = picture_capture_ms_,
                                   .request_width = request->width});
    }
  }

  std::expected<void, std::string> encode_pass() {
    // After a whole pass the previous picture equals the current one; taking the current buffer as the previous
    // picture spares copying a full screen on every pass.
    if (previous_is_current_) std::swap(current_, previous_);
    previous_is_current_ = false;
    const media::Picture& screen = duplicator_->picture();
    const media::Rows pointer = pointer_rows(*duplicator_);
    // A screen taken as it is (no halving, even sides) is brought up to date only in the rows that changed since
    // each buffer was taken, where the pointer was and where it is; the colour conversion and the comparison take
    // only the rows where the two buffers may differ. Other screens are taken whole.
    const bool plain = screen.width % 2 == 0 && screen.height % 2 == 0 &&
                       std::max(screen.width, screen.height) <= max_encoded_side;
    const auto same_size = [&](const media::Picture& p) {
      return p.width == screen.width && p.height == screen.height && p.pixels.size() == screen.pixels.size();
    };
    const bool as_is = plain && same_size(current_.picture) && same_size(previous_.picture);
    media::Picture& current = current_.picture;
    std::array<media::Rows, 3> differing{all_rows};
    if (as_is) {
      current.width = screen.width;
      current.height = screen.height;
      const std::array refresh{current_.stale, current_.pointer, pointer};
      copy_picture_rows(*duplicator_, current, refresh);
      differing = {previous_.stale, previous_.pointer, pointer};
    } else {
      copy_picture(*duplicator_, current);
      while (std::max(current.width, current.height) > max_encoded_side) {
        color::half_size(current, scratch_);
        std::swap(current, scratch_);
      }
      crop_to_even(current);
    }
    current_.stale = plain ? media::Rows{} : all_rows;
    current_.pointer = pointer;
    if (current.width < 2 || current.height < 2) return std::unexpected("the captured picture is empty");
    // nv12_ holds the previous picture's conversion, or has another size and is then converted whole.
    color::bgra_to_nv12(current, nv12_, differing);
    auto changed = changed_blocks(current, previous_.picture, differing);
    previous_is_current_ = true;

    const std::uint32_t base = base_bit_rate(current.width, current.height);
    if (!encoder_ || encoder_->width() != current.width || encoder_->height() != current.height) {
      encoder_.reset();
      auto e = s_.open_encoder(current.width, current.height, base);
      if (!e) return std::unexpected(std::string(platform::text(e.error())));
      encoder_ = std::move(*e);
      key_wanted_ = true;
    }
    const auto elapsed = Clock::now() - started_;
    const auto capture_ms =
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    const double scaled = s_.sink->bit_rate_scale() * base;
    encoder_->set_bit_rate(static_cast<std::uint32_t>(std::clamp(scaled, 0.0, 4294967295.0)));
    auto units = encoder_->encode(nv12_, capture_ms, key_wanted_);
    if (!units) return std::unexpected(std::string(platform::text(units.error())));
    for (auto& unit : *units) {
      const bool key = platform::contains_idr(unit);
      s_.sink->on_frame(EncodedFrame{.bytes = std::move(unit), .changed = changed, .capture_ms = capture_ms, .key = key});
    }
    picture_ready_ = true;
    picture_capture_ms_ = capture_ms;
    failing_since_.reset();
    return {};
  }

  // A failure drops the duplicator and the encoder and retries; true when the loop gives up.
  bool failed(const std::string& text) {
    if (s_.debug_line)
      s_.debug_line("capture failed, opening again: the system capture or encoder failed: " + text);
    const auto now = Clock::now();
    if (!failing_since_) failing_since_ = now;
    if (now - *failing_since_ >= s_.timings.give_up_after) {
      s_.sink->capture_gave_up();
      return true;
    }
    duplicator_.reset();
    encoder_.reset();
    requested_.reset();
    std::this_thread::sleep_for(s_.timings.retry_wait);
    key_wanted_ = true;
    last_encode_.reset();
    open_failed_ = false;
    return false;
  }

  static constexpr media::Rows all_rows{0, 0xFFFFFFFF};
  // A picture taken from the duplicator, with what it may lack of the duplicator's latest picture.
  struct Taken {
    media::Picture picture;
    media::Rows stale = all_rows;  // rows that may differ from the duplicator's picture besides the pointer
    media::Rows pointer;           // the rows the pointer was drawn over
  };

  CaptureSetup s_;
  std::shared_ptr<std::atomic<bool>> stop_;
  Clock::time_point started_;
  Taken current_, previous_;
  media::Picture scratch_;
  // The previous picture is the current one, to be taken over at the next pass rather than copied now.
  bool previous_is_current_ = false;
  wire::Bytes nv12_;
  std::unique_ptr<platform::Duplicator> duplicator_;
  std::optional<std::uint32_t> requested_;
  std::unique_ptr<platform::H264Encoder> encoder_;
  bool picture_ready_ = false;
  std::uint32_t picture_capture_ms_ = 0;
  std::optional<Clock::time_point> failing_since_;
  bool key_wanted_ = true;
  std::optional<Clock::time_point> last_encode_;
  bool open_failed_ = false;
  bool got_new_ = false;
};

}  // namespace

std::expected<ScreenShare, std::string> ScreenShare::start(CaptureSetup setup) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto status = setup.status;
  auto sink = setup.sink;
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::promise<std::optional<std::string>> report;
  auto reported = report.get_future();
  std::thread thread([loop = std::make_unique<CaptureLoop>(std::move(setup), stop), report = std::move(report),
                      ended]() mutable {
    if (auto r = loop->setup(); !r) {
      report.set_value(r.error());
      return;
    }
    report.set_value(std::nullopt);
    loop->run();
    ended->store(true);
  });
  if (auto failure = reported.get()) {
    thread.join();
    return std::unexpected(std::move(*failure));
  }
  return ScreenShare(std::move(stop), std::move(ended), std::move(sink), std::move(thread), std::move(status));
}

void ScreenShare::stop() {
  if (!thread_.joinable()) return;
  stop_->store(true);
  // The wake is the sink's, and a capture started to replace this one clears it as well: it is signalled until
  // this thread has ended, which also hands a wish this thread cleared in passing on to the new capture.
  while (!ended_->load()) {
    sink_->wishes_wake().signal();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  thread_.join();
  status_->withdraw(stop_.get());
}

}  // namespace varno::host
