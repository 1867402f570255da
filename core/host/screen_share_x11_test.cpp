// The capture pipeline on a real X server and the real encoder.
#include <gtest/gtest.h>

#include <thread>

#include "host/cursor.h"
#include "host/screen_share.h"
#include "xvfb.h"

using namespace std::chrono_literals;

namespace varno::host {
namespace {

using platform::test_support::Xvfb;

class Frames : public CaptureSink {
 public:
  std::optional<std::uint32_t> requested_display() override { return std::nullopt; }
  bool is_paused() override { return false; }
  bool keyframe_asked() override { return key_.exchange(false); }
  bool hold() override { return false; }
  double bit_rate_scale() override { return 1.0; }
  std::optional<RefineRequest> take_refine_request() override { return std::nullopt; }
  const async::ThreadWake& wishes_wake() override { return wake_; }
  void on_frame(EncodedFrame f) override {
    std::lock_guard l(lock_);
    frames_.push_back(std::move(f));
  }
  void on_raw_tile(RawTile) override {}
  void on_display_shown(std::uint32_t) override {}
  void on_screen_hidden(bool) override {}
  void capture_gave_up() override {}

  void ask_key() {
    key_ = true;
    wake_.signal();
  }
  std::vector<EncodedFrame> frames() {
    std::lock_guard l(lock_);
    return frames_;
  }
  std::vector<EncodedFrame> wait_for(std::size_t n) {
    for (int i = 0; i < 300 && frames().size() < n; ++i) std::this_thread::sleep_for(10ms);
    return frames();
  }

 private:
  std::atomic<bool> key_{false};
  async::ThreadWake wake_;
  std::mutex lock_;
  std::vector<EncodedFrame> frames_;
};

TEST(ScreenShareOnX11, StillScreenIsQuietAndAKeyWishGivesOneIdr) {
  auto x = Xvfb::start(1920, 1080);
  ASSERT_TRUE(x);
  auto sink = std::make_shared<Frames>();
  CaptureSetup setup;
  setup.desktop = platform::x11_desktop(x->name());
  setup.sink = sink;
  setup.status = std::make_shared<CaptureStatus>();
  auto share = ScreenShare::start(std::move(setup));
  ASSERT_TRUE(share) << share.error();
  auto frames = sink->wait_for(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].key);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(sink->frames().size(), 1u) << "a still screen is not encoded again";
  sink->ask_key();
  frames = sink->wait_for(2);
  std::this_thread::sleep_for(200ms);
  frames = sink->frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[1].key);
  EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const auto& f) { return f.key; }), 2);
  ASSERT_TRUE(frames[1].changed);
  EXPECT_EQ(frames[1].changed->size(), 64u);
  EXPECT_TRUE(std::all_of(frames[1].changed->begin(), frames[1].changed->end(), [](auto b) { return b == 0; }));
}

TEST(ScreenShareOnX11, PointerIsDrawnWhereXTestPutIt) {
  auto x = Xvfb::start(1920, 1080);
  ASSERT_TRUE(x);
  ASSERT_EQ(x->run({"xdotool", "mousemove", "500", "400"}), 0);
  auto d = platform::x11_desktop(x->name())->open_duplicator(std::nullopt);
  ASSERT_TRUE(d);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE((*d)->next_frame(20ms, async::ThreadWake()));
  // Where the shape goes (the pointer less its hot spot) is checked against the X server's own answer by the
  // platform's tests; here the drawing lands there.
  const auto& cursor = (*d)->pointer();
  ASSERT_TRUE(cursor);
  ASSERT_TRUE(cursor->visible);
  EXPECT_GT(cursor->x, 500 - 64);
  EXPECT_LE(cursor->x, 500);

  media::Picture drawn;
  copy_picture(**d, drawn);
  const media::Picture& plain = (*d)->picture();
  ASSERT_EQ(drawn.pixels.size(), plain.pixels.size());
  // Everything that changed lies in the cursor's box at the pointer less its hot spot, and something did.
  const int left = cursor->x, top = cursor->y;
  std::size_t changed = 0;
  for (std::uint32_t y = 0; y < plain.height; ++y)
    for (std::uint32_t xx = 0; xx < plain.width; ++xx) {
      const std::size_t at = (std::size_t{y} * plain.width + xx) * 4;
      if (std::equal(drawn.pixels.begin() + at, drawn.pixels.begin() + at + 4, plain.pixels.begin() + at)) continue;
      ++changed;
      EXPECT_TRUE(int(xx) >= left && int(xx) < left + int(cursor->width) && int(y) >= top &&
                  int(y) < top + int(cursor->rows))
          << xx << "," << y;
    }
  EXPECT_GT(changed, 10u);
}

}  // namespace
}  // namespace varno::host
