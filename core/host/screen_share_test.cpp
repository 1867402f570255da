#include "host/screen_share.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <array>
#include <condition_variable>
#include <functional>
#include <thread>

#include "host/capture_pictures.h"
#include "host/cursor.h"
#include "media/color.h"

using namespace std::chrono_literals;

namespace varno::host {
namespace {

// The sink's wishes, set by the test, and what the pipeline handed on. Every wish set signals the wake, as the
// session's writers do.
class RecordingSink : public CaptureSink {
 public:
  std::optional<std::uint32_t> requested_display() override { return get(&RecordingSink::display_); }
  bool is_paused() override { return get(&RecordingSink::paused_); }
  bool keyframe_asked() override {
    std::lock_guard l(lock_);
    return std::exchange(key_, false);
  }
  bool hold() override { return get(&RecordingSink::hold_); }
  double bit_rate_scale() override { return get(&RecordingSink::scale_); }
  std::optional<RefineRequest> take_refine_request() override {
    std::lock_guard l(lock_);
    return std::exchange(refine_, std::nullopt);
  }
  const async::ThreadWake& wishes_wake() override { return wake_; }
  void on_frame(EncodedFrame f) override { with([&] { frames_.push_back(std::move(f)); }); }
  void on_raw_tile(RawTile t) override { with([&] { tiles_.push_back(std::move(t)); }); }
  void on_display_shown(std::uint32_t id) override { with([&] { shown_.push_back(id); }); }
  void on_screen_hidden(bool h) override { with([&] { hidden_.push_back(h); }); }
  void capture_gave_up() override { with([&] { gave_up_ = true; }); }

  void set_display(std::optional<std::uint32_t> d) { with([&] { display_ = d; }); }
  void set_paused(bool p) { with([&] { paused_ = p; }); }
  void ask_key() { with([&] { key_ = true; }); }
  void set_hold(bool h) { with([&] { hold_ = h; }); }
  void set_scale(double s) { with([&] { scale_ = s; }); }
  void ask_refine(RefineRequest r) { with([&] { refine_ = std::move(r); }); }

  std::vector<EncodedFrame> frames() { return copy(&RecordingSink::frames_); }
  std::vector<RawTile> tiles() { return copy(&RecordingSink::tiles_); }
  std::vector<std::uint32_t> shown() { return copy(&RecordingSink::shown_); }
  bool gave_up() { return get(&RecordingSink::gave_up_); }

  // Waits until pred holds for this sink; the limit of 30 s only ends a wait for what never comes.
  template <class Pred>
  bool wait_until(Pred pred) {
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < limit) {
      if (pred(*this)) return true;
      std::this_thread::sleep_for(5ms);
    }
    return pred(*this);
  }

 private:
  template <class F>
  void with(F f) {
    std::lock_guard l(lock_);
    f();
    wake_.signal();
  }
  template <class T>
  T get(T RecordingSink::*m) {
    std::lock_guard l(lock_);
    return this->*m;
  }
  template <class T>
  T copy(T RecordingSink::*m) { return get(m); }

  std::mutex lock_;
  std::optional<std::uint32_t> display_;
  bool paused_ = false, key_ = false, hold_ = false, gave_up_ = false;
  double scale_ = 1.0;
  std::optional<RefineRequest> refine_;
  std::vector<EncodedFrame> frames_;
  std::vector<RawTile> tiles_;
  std::vector<std::uint32_t> shown_;
  std::vector<bool> hidden_;
  async::ThreadWake wake_;
};

// A desktop whose displays show pictures the test sets; a new picture is one update. A look at the screen with
// nothing new sleeps, as the X server's connection does, until the picture changes, the caller's wake is
// signalled or its time is up; the looks are counted.
class FakeDesktop : public platform::Desktop {
 public:
  struct Screen {
    std::uint32_t width, height;
  };
  explicit FakeDesktop(std::map<std::uint32_t, Screen> screens) : screens_(std::move(screens)) {}

  void change() {
    ++version_;
    changed_.signal();
  }
  // The next change paints only these rows, and says so, and puts a pointer's 4 × 4 square at (8, pointer_y);
  // none hides it.
  void change_rows(media::Rows rows, std::optional<std::int32_t> pointer_y) {
    {
      std::lock_guard l(lock_);
      band_ = rows;
      pointer_y_ = pointer_y;
    }
    change();
  }
  static platform::PointerShape pointer_at(std::int32_t y) {
    return {.bytes = wire::Bytes(4 * 4 * 4, 0xC0), .width = 4, .rows = 4, .pitch = 16,
            .kind = platform::PointerKind::color, .x = 8, .y = y, .visible = true};
  }
  // Paints the rows of a change into a picture as every duplicator of this desktop does.
  static void paint(media::Picture& p, media::Rows rows, int version) {
    for (std::uint32_t y = rows.first; y < std::min(rows.end, p.height); ++y)
      for (std::uint32_t x = 0; x < p.width; ++x)
        for (std::uint32_t k = 0; k < 3; ++k)
          p.pixels[(std::size_t{y} * p.width + x) * 4 + k] = static_cast<std::uint8_t>(version * 37 + x + k * 50);
  }
  int looks() const { return looks_.load(); }
  // How many looks sleep now for as long as the capture's still wait.
  int asleep() const { return asleep_.load(); }
  std::vector<std::optional<std::uint32_t>> opens() {
    std::lock_guard l(lock_);
    return opens_;
  }

  std::expected<std::unique_ptr<platform::Duplicator>, platform::OpenError> open_duplicator(
      std::optional<std::uint32_t> id) override {
    {
      std::lock_guard l(lock_);
      opens_.push_back(id);
    }
    auto it = id ? screens_.find(*id) : screens_.end();
    if (it == screens_.end()) it = screens_.begin();
    return std::make_unique<FakeDuplicator>(*this, it->first, it->second);
  }

  std::vector<media::DisplayInfo> display_list() override { return {}; }

 private:
  class FakeDuplicator : public platform::Duplicator {
   public:
    FakeDuplicator(FakeDesktop& d, std::uint32_t id, Screen s) : desktop_(d), id_(id), screen_(s) {}
    std::expected<platform::FrameResult, platform::CaptureError> next_frame(std::chrono::milliseconds wait,
                                                                           const async::ThreadWake& wake) override {
      ++desktop_.looks_;
      desktop_.changed_.clear();
      int v = desktop_.version_.load();
      if (v == seen_) {
        std::array<pollfd, 2> p{pollfd{desktop_.changed_.fd(), POLLIN, 0}, pollfd{wake.fd(), POLLIN, 0}};
        const int sleeping = wait > std::chrono::minutes(1) ? 1 : 0;
        desktop_.asleep_ += sleeping;
        ::poll(p.data(), p.size(), static_cast<int>(std::min<std::int64_t>(wait.count(), 1 << 30)));
        desktop_.asleep_ -= sleeping;
        v = desktop_.version_.load();
        if (v == seen_) return platform::FrameResult::unchanged;
      }
      seen_ = v;
      std::optional<media::Rows> band;
      {
        std::lock_guard l(desktop_.lock_);
        band = desktop_.band_;
        if (band) pointer_ = desktop_.pointer_y_ ? std::optional(pointer_at(*desktop_.pointer_y_)) : std::nullopt;
      }
      if (band && picture_.width == screen_.width && picture_.height == screen_.height) {
        paint(picture_, *band, v);
        changed_ = changed_ | *band;
      } else {
        picture_ = media::Picture{
            wire::Bytes(std::size_t{screen_.width} * screen_.height * 4, static_cast<std::uint8_t>(v)), screen_.width,
            screen_.height};
        changed_ = {0, screen_.height};
      }
      return platform::FrameResult::updated;
    }
    const media::Picture& picture() const noexcept override { return picture_; }
    media::Rows take_changed_rows() override { return std::exchange(changed_, media::Rows{}); }
    const std::optional<platform::PointerShape>& pointer() const noexcept override { return pointer_; }
    platform::DisplayArea display() const noexcept override {
      return {0, 0, double(screen_.width), double(screen_.height), id_};
    }

   private:
    FakeDesktop& desktop_;
    std::uint32_t id_;
    Screen screen_;
    int seen_ = -1;
    media::Picture picture_;
    media::Rows changed_;
    std::optional<platform::PointerShape> pointer_;
  };

  std::map<std::uint32_t, Screen> screens_;
  std::atomic<int> version_{0};
  async::ThreadWake changed_;
  std::atomic<int> looks_{0};
  std::atomic<int> asleep_{0};
  std::mutex lock_;
  std::vector<std::optional<std::uint32_t>> opens_;
  std::optional<media::Rows> band_;
  std::optional<std::int32_t> pointer_y_;
};

// An encoder that records what it was asked: one unit a picture, an IDR when a key frame is wanted.
struct EncoderLog {
  std::mutex lock;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> opened;
  std::vector<bool> keys;
  std::vector<std::uint32_t> rates;
  std::vector<wire::Bytes> pictures;
  bool failing = false;
};

class FakeEncoder : public platform::H264Encoder {
 public:
  FakeEncoder(std::shared_ptr<EncoderLog> log, std::uint32_t w, std::uint32_t h, std::uint32_t rate)
      : log_(std::move(log)), w_(w), h_(h), rate_(rate) {}
  void set_bit_rate(std::uint32_t r) override {
    if (platform::bit_rate_moves(rate_, r)) rate_ = r;
  }
  std::expected<std::vector<wire::Bytes>, platform::H264EncodeError> encode(wire::ByteView nv12, std::uint32_t,
                                                                            bool key) override {
    std::lock_guard l(log_->lock);
    if (log_->failing) return std::unexpected(platform::H264EncodeError::Failed);
    if (nv12.size() != std::size_t{w_} * h_ * 3 / 2) return std::unexpected(platform::H264EncodeError::WrongSize);
    log_->keys.push_back(key);
    log_->rates.push_back(rate_);
    log_->pictures.emplace_back(nv12.begin(), nv12.end());
    return std::vector<wire::Bytes>{key ? wire::Bytes{0, 0, 0, 1, 0x65} : wire::Bytes{0, 0, 0, 1, 0x41}};
  }
  std::uint32_t width() const noexcept override { return w_; }
  std::uint32_t height() const noexcept override { return h_; }
  std::uint32_t bit_rate() const noexcept override { return rate_; }

 private:
  std::shared_ptr<EncoderLog> log_;
  std::uint32_t w_, h_, rate_;
};

struct Rig {
  std::shared_ptr<FakeDesktop> desktop;
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::shared_ptr<CaptureStatus> status = std::make_shared<CaptureStatus>();
  std::shared_ptr<EncoderLog> log = std::make_shared<EncoderLog>();
  std::optional<ScreenShare> share;

  explicit Rig(std::map<std::uint32_t, FakeDesktop::Screen> screens = {{1, {64, 64}}})
      : desktop(std::make_shared<FakeDesktop>(std::move(screens))) {}

  void start() {
    auto r = begin();
    ASSERT_TRUE(r) << r.error();
    share.emplace(std::move(*r));
  }
  std::expected<ScreenShare, std::string> begin() {
    CaptureSetup s;
    s.desktop = desktop;
    s.sink = sink;
    s.status = status;
    s.open_encoder = [log = log](std::uint32_t w, std::uint32_t h, std::uint32_t rate)
        -> std::expected<std::unique_ptr<platform::H264Encoder>, platform::H264EncodeError> {
      std::lock_guard l(log->lock);
      log->opened.push_back({w, h});
      return std::make_unique<FakeEncoder>(log, w, h, rate);
    };
    // Only the screen, the wishes and the stop may end the capture's sleep.
    s.timings = {.still_wait = std::chrono::hours(1), .encode_interval = 5ms, .retry_wait = 5ms,
                 .give_up_after = 150ms};
    return ScreenShare::start(std::move(s));
  }
  std::vector<bool> keys() {
    std::lock_guard l(log->lock);
    return log->keys;
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> opened() {
    std::lock_guard l(log->lock);
    return log->opened;
  }
};

TEST(ScreenShare, StillScreenEncodesNothingAndAKeyWishEncodesOnce) {
  Rig rig;
  rig.start();
  ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return s.frames().size() == 1; }));
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(rig.keys(), std::vector<bool>{true}) << "the first pass asks for a key frame, a still screen no more";
  EXPECT_FALSE(rig.sink->frames()[0].changed) << "nothing to compare the first picture with";
  rig.sink->ask_key();
  ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return s.frames().size() == 2; }));
  std::this_thread::sleep_for(40ms);
  EXPECT_EQ(rig.keys(), (std::vector<bool>{true, true}));
  EXPECT_TRUE(rig.sink->frames()[1].key);
  rig.desktop->change();
  ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return s.frames().size() == 3; }));
  const auto third = rig.sink->frames()[2];
  EXPECT_FALSE(third.key);
  ASSERT_TRUE(third.changed);
  EXPECT_EQ(*third.changed, wire::Bytes{1});
  // Compared with the picture sent last, not an older one: the same screen again changes nothing.
  rig.sink->ask_key();
  ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return s.frames().size() == 4; }));
  ASSERT_TRUE(rig.sink->frames()[3].changed);
  EXPECT_EQ(*rig.sink->frames()[3].changed, wire::Bytes{0});
  EXPECT_EQ(rig.status->get(), (platform::DisplayArea{0, 0, 64, 64, 1}));
  rig.share->stop();
  EXPECT_EQ(rig.status->get(), std::nullopt);
}

// A still screen is looked at and then slept on for the whole still wait: only an ask, a change of the screen or
// the stop ends the sleep. A capture that looked again now and then would never be seen asleep.
TEST(ScreenShare, AStillScreenSleepsUntilAnAskAChangeOrTheStop) {
  Rig rig({{1, {128, 64}}});
  rig.start();
  struct Step {
    const char* what;
    std::function<void()> act;
    std::size_t frames, tiles;
  };
  const Step steps[] = {
      {"nothing yet", [] {}, 1, 0},
      {"a key frame asked", [&] { rig.sink->ask_key(); }, 2, 0},
      {"the screen changed", [&] { rig.desktop->change(); }, 3, 0},
      {"a refinement asked", [&] { rig.sink->ask_refine({128, 64, {{0, 0, 64, 64}}}); }, 3, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int before = rig.desktop->looks();
    step.act();
    ASSERT_TRUE(rig.sink->wait_until([&](auto& s) {
      return s.frames().size() == step.frames && s.tiles().size() == step.tiles && rig.desktop->asleep() == 1;
    }));
    // The look that slept, at most one that takes in the screen before the encode, and the one asleep now.
    EXPECT_LE(rig.desktop->looks() - before, 2);
  }
  EXPECT_EQ(rig.keys(), (std::vector<bool>{true, true, false}));
  rig.share->stop();
}

// A capture started to replace another sleeps on the same sink's wake and clears it too: the stop of the old one
// still ends its sleep, and a wish still reaches the new one.
TEST(ScreenShare, AReplacedCaptureStopsAndItsSuccessorHearsTheWishes) {
  Rig rig;
  rig.start();
  ASSERT_TRUE(rig.sink->wait_until([&](auto& s) { return s.frames().size() == 1 && rig.desktop->asleep() == 1; }));
  auto successor = rig.begin();
  ASSERT_TRUE(successor) << successor.error();
  ASSERT_TRUE(rig.sink->wait_until([&](auto& s) { return s.frames().size() == 2 && rig.desktop->asleep() == 2; }));
  rig.share->stop();
  rig.sink->ask_key();
  ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return s.frames().size() == 3; }));
  EXPECT_TRUE(rig.sink->frames()[2].key);
  successor->stop();
}

TEST(ScreenShare, LargeAndOddScreensAreHalvedAndCropped) {
  struct Case {
    std::uint32_t w, h, ew, eh;
  };
  // Thin pictures keep the halving cheap; the sides are what counts.
  for (auto c : {Case{5120, 8, 2560, 4}, Case{2561, 100, 1280, 50}, Case{1367, 769, 1366, 768}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    Rig rig({{1, {c.w, c.h}}});
    rig.start();
    ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return !s.frames().empty(); }));
    EXPECT_EQ(rig.opened().front(), std::make_pair(c.ew, c.eh));
  }
}

TEST(ScreenShare, HoldStopsEncodingButRefineRequestsAreAnswered) {
  Rig rig({{1, {128, 64}}});
  rig.start();
  ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return s.frames().size() == 1; }));
  rig.sink->set_hold(true);
  rig.desktop->change();
  rig.sink->ask_refine({128, 64, {{0, 0, 64, 64}, {100, 0, 64, 64}, {64, 32, 64, 32}}});
  ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return s.tiles().size() == 2; }));
  const auto tiles = rig.sink->tiles();
  EXPECT_EQ(tiles[0].pixels.size(), 64u * 64 * 4);
  EXPECT_EQ(tiles[1].x, 64u);
  EXPECT_EQ(tiles[1].request_width, 128u);
  EXPECT_EQ(tiles[1].capture_ms, rig.sink->frames()[0].capture_ms);
  // A request for a picture one pixel wider is dropped.
  rig.sink->ask_refine({129, 64, {{0, 0, 8, 8}}});
  std::this_thread::sleep_for(40ms);
  EXPECT_EQ(rig.sink->tiles().size(), 2u);
  EXPECT_EQ(rig.sink->frames().size(), 1u) << "nothing is encoded while held";
  rig.sink->set_hold(false);
  ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return s.frames().size() == 2; }));
}

TEST(ScreenShare, SwitchesDisplaysAndPausesWithAKeyFrameAfterEach) {
  Rig rig({{1, {64, 64}}, {2, {128, 64}}});
  rig.start();
  ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return s.frames().size() == 1; }));
  rig.sink->set_display(2);
  ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return s.frames().size() == 2; }));
  EXPECT_EQ(rig.sink->shown(), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(rig.status->get()->id, 2u);
  rig.sink->set_paused(true);
  std::this_thread::sleep_for(30ms);
  rig.sink->set_paused(false);
  ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return s.frames().size() == 3; }));
  rig.sink->set_display(std::nullopt);
  ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return s.frames().size() == 4; }));
  EXPECT_EQ(rig.keys(), (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(rig.sink->shown().back(), 1u) << "no display asked: the primary one";
}

TEST(ScreenShare, AFailingEncoderGivesUpAfterItsTime) {
  Rig rig;
  rig.start();
  ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return s.frames().size() == 1; }));
  {
    std::lock_guard l(rig.log->lock);
    rig.log->failing = true;
  }
  rig.desktop->change();
  ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return s.gave_up(); }));
  rig.share->stop();
}

// Changes of a few rows, with the pointer elsewhere and moving, are taken in only where they and the pointer are,
// yet every picture encoded and every changed-block bitmap is the one a whole copy, conversion and comparison give.
TEST(ScreenShare, ChangedRowsAndThePointerAloneAreTakenInAndGiveTheWholePictures) {
  Rig rig({{1, {64, 192}}});
  rig.start();
  ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return s.frames().size() == 1; }));
  // The first picture is filled with the desktop's version, 0.
  media::Picture screen{wire::Bytes(64 * 192 * 4, 0), 64, 192};
  struct Step {
    media::Rows rows;
    std::optional<std::int32_t> pointer_y;
  };
  const Step steps[] = {
      {{0, 8}, 150},     // a change at the top, the pointer at the bottom
      {{70, 80}, 100},   // the pointer moves away from where it was drawn
      {{}, 10},          // the pointer alone moves
      {{180, 192}, 10},  // a change while the pointer stays
      {{3, 5}, {}},      // the pointer hides: its rows show the screen again
      {{100, 140}, 60},
  };
  media::Picture previous;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(testing::Message() << "step " << i);
    const Step& step = steps[i];
    const int version = static_cast<int>(i) + 1;
    rig.desktop->change_rows(step.rows, step.pointer_y);
    FakeDesktop::paint(screen, step.rows, version);
    ASSERT_TRUE(rig.sink->wait_until([&](auto& s) { return s.frames().size() == i + 2; }));
    media::Picture expected = screen;
    if (step.pointer_y) {
      const auto shape = FakeDesktop::pointer_at(*step.pointer_y);
      draw_cursor(expected, shape, shape.x, shape.y);
    }
    wire::Bytes nv12;
    color::bgra_to_nv12(expected, nv12);
    {
      std::lock_guard l(rig.log->lock);
      EXPECT_EQ(rig.log->pictures.back(), nv12);
    }
    if (!previous.pixels.empty()) {
      const auto frame = rig.sink->frames().back();
      ASSERT_TRUE(frame.changed);
      EXPECT_EQ(*frame.changed, *changed_blocks(expected, previous));
    }
    previous = expected;
  }
  rig.share->stop();
}

TEST(ScreenShare, BitRateFollowsTheScale) {
  Rig rig;
  rig.sink->set_scale(0.5);
  rig.start();
  ASSERT_TRUE(rig.sink->wait_until([](auto& s) { return s.frames().size() == 1; }));
  std::lock_guard l(rig.log->lock);
  EXPECT_EQ(rig.log->rates.front(), 2'000'000u);
}

}  // namespace
}  // namespace varno::host
