#include "varno/platform/desktop_duplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include <xcb/screensaver.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include "test_pictures.h"
#include "x11_cursor.h"
#include "x11_displays.h"
#include "x11_test_drawing.h"
#include "xvfb.h"

namespace varno::platform {
namespace {

using namespace std::chrono_literals;
using test_support::put_picture;
using test_support::Xvfb;

class X11Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    x.emplace(Xvfb::start());
    ASSERT_TRUE(*x) << "Xvfb did not start";
    desktop = x11_desktop((*x)->name());
  }

  std::unique_ptr<Duplicator> open(std::optional<std::uint32_t> id = std::nullopt) {
    auto d = desktop->open_duplicator(id);
    EXPECT_TRUE(d) << (d ? "" : d.error().text);
    return d ? std::move(*d) : nullptr;
  }

  // Waits for the next update, allowing the server time to report it; the limit only ends a wait for an
  // update that never comes.
  static FrameResult next_change(Duplicator& d) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit) {
      auto r = d.next_frame(20ms, async::ThreadWake());
      if (!r) {
        ADD_FAILURE() << text(r.error());
        return FrameResult::access_lost;
      }
      if (*r != FrameResult::unchanged) return *r;
    }
    return FrameResult::unchanged;
  }

  std::optional<std::optional<Xvfb>> x;
  std::unique_ptr<Desktop> desktop;
};

TEST_F(X11Capture, ReadsADrawnPatternBackExactly) {
  const media::Picture pattern = test_pictures::desktop_picture(1920, 1080, 3);
  put_picture((*x)->name(), pattern, 0, 0);
  auto d = open();
  ASSERT_TRUE(d);
  ASSERT_EQ(next_change(*d), FrameResult::updated);
  ASSERT_EQ(d->picture().width, 1920u);
  ASSERT_EQ(d->picture().height, 1080u);
  EXPECT_TRUE(d->picture().pixels == pattern.pixels) << "the captured picture differs from the drawn one";
  EXPECT_EQ(d->display(), (DisplayArea{0, 0, 1920, 1080, d->display().id}));
  EXPECT_NE(d->display().id, 0u);
}

// After the first picture only what damage reports is read again: the picture still equals the screen, and the
// rows the reads changed are those of the drawings, each asking once.
TEST_F(X11Capture, OnlyTheDamagedPartIsReadAgainAndItsRowsAreReported) {
  media::Picture screen = test_pictures::desktop_picture(1920, 1080, 3);
  put_picture((*x)->name(), screen, 0, 0);
  auto d = open();
  ASSERT_TRUE(d);
  ASSERT_EQ(next_change(*d), FrameResult::updated);
  EXPECT_EQ(d->take_changed_rows(), (media::Rows{0, 1080})) << "the first read takes the whole screen";
  EXPECT_EQ(d->take_changed_rows(), media::Rows{}) << "asked again, nothing changed meanwhile";
  struct Drawing {
    int x, y;
    std::uint32_t w, h;
    media::Rows rows;
  };
  for (const Drawing& drawing : {Drawing{300, 500, 40, 16, {500, 516}}, Drawing{1900, 0, 20, 3, {0, 3}},
                                 Drawing{0, 1070, 1920, 10, {1070, 1080}}}) {
    SCOPED_TRACE(testing::Message() << drawing.x << "," << drawing.y);
    const media::Picture patch = test_pictures::desktop_picture(drawing.w, drawing.h, 9);
    put_picture((*x)->name(), patch, drawing.x, drawing.y);
    for (std::uint32_t r = 0; r < drawing.h; ++r)
      std::copy_n(patch.pixels.begin() + r * drawing.w * 4, drawing.w * 4,
                  screen.pixels.begin() + ((drawing.y + r) * 1920 + drawing.x) * 4);
    ASSERT_EQ(next_change(*d), FrameResult::updated);
    EXPECT_EQ(d->take_changed_rows(), drawing.rows);
    EXPECT_TRUE(d->picture().pixels == screen.pixels) << "the picture differs from the screen";
  }
}

// The waits below are an hour long: only the drawing or the wake can end them.
TEST_F(X11Capture, StillScreenIsUnchangedAndADrawingOrAWakeEndsTheWait) {
  auto d = open();
  ASSERT_TRUE(d);
  ASSERT_EQ(next_change(*d), FrameResult::updated);
  const async::ThreadWake wake;
  for (int i = 0; i < 3; ++i) {
    auto r = d->next_frame(20ms, wake);
    ASSERT_TRUE(r) << text(r.error());
    EXPECT_EQ(*r, FrameResult::unchanged);
  }
  media::Picture square{wire::Bytes(32 * 32 * 4, 0xFF), 32, 32};
  put_picture((*x)->name(), square, 100, 200);
  auto drawn = d->next_frame(1h, wake);
  ASSERT_TRUE(drawn) << text(drawn.error());
  ASSERT_EQ(*drawn, FrameResult::updated);
  EXPECT_EQ(d->picture().pixels[(200 * 1920 + 100) * 4], 0xFF);

  wake.signal();
  auto woken = d->next_frame(1h, wake);
  ASSERT_TRUE(woken) << text(woken.error());
  EXPECT_EQ(*woken, FrameResult::unchanged);
  EXPECT_TRUE(wake.wait_for(0ms)) << "the wake is left for its owner to clear";
}

// Input devices' moves reach the duplicator as raw motion; a program's warp makes none and is read in passing.
TEST_F(X11Capture, PointerFollowsMovesAndWarpsWithItsHotSpot) {
  auto d = open();
  ASSERT_TRUE(d);
  ASSERT_EQ(next_change(*d), FrameResult::updated);
  auto xd = connect_x((*x)->name());
  ASSERT_TRUE(xd);
  xcb_connection_t* c = xd->connection.get();
  free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
  XcbReply<xcb_xfixes_get_cursor_image_reply_t> image(
      xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
  ASSERT_TRUE(image);
  // What an input device's move or this system's own injected input does.
  const auto device_move = [&](int px, int py) {
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, xd->screen->root, static_cast<std::int16_t>(px),
                        static_cast<std::int16_t>(py), 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  };
  const auto warp = [&](int px, int py) {
    xcb_warp_pointer(c, XCB_NONE, xd->screen->root, 0, 0, 0, 0, static_cast<std::int16_t>(px),
                     static_cast<std::int16_t>(py));
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  };
  struct Case {
    const char* way;
    std::function<void(int, int)> move;
    int px, py;
  };
  for (const Case& k : {Case{"device", device_move, 500, 400}, Case{"warp", warp, 70, 900},
                        Case{"device after warp", device_move, 1200, 30}}) {
    SCOPED_TRACE(k.way);
    k.move(k.px, k.py);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit && !(d->pointer() && d->pointer()->x == k.px - image->xhot &&
                                                         d->pointer()->y == k.py - image->yhot))
      ASSERT_TRUE(d->next_frame(20ms, async::ThreadWake()));
    ASSERT_TRUE(d->pointer());
    EXPECT_EQ(d->pointer()->x, k.px - image->xhot);
    EXPECT_EQ(d->pointer()->y, k.py - image->yhot);
    EXPECT_EQ(d->pointer()->width, image->width);
    EXPECT_TRUE(d->pointer()->visible);
  }
}

TEST_F(X11Capture, MonitorsAreListedPrimaryFirstAndCanBeSwitched) {
  ASSERT_EQ((*x)->run({"xrandr", "--setmonitor", "Right", "960/254x1080/286+960+0", "none"}), 0);
  ASSERT_EQ((*x)->run({"xrandr", "--setmonitor", "Left", "960/254x1080/286+0+0", "screen"}), 0);
  const auto list = desktop->display_list();
  ASSERT_EQ(list.size(), 2u);
  // Left sits at 0, 0: it is the primary display although RandR lists it second.
  EXPECT_EQ(list[0], (media::DisplayInfo{2, 960, 1080}));
  EXPECT_EQ(list[1], (media::DisplayInfo{1, 960, 1080}));

  media::Picture right_half = test_pictures::desktop_picture(960, 1080, 9);
  put_picture((*x)->name(), right_half, 960, 0);
  auto right = open(1);
  ASSERT_TRUE(right);
  EXPECT_EQ(right->display(), (DisplayArea{960, 0, 960, 1080, 1}));
  ASSERT_EQ(next_change(*right), FrameResult::updated);
  EXPECT_TRUE(right->picture().pixels == right_half.pixels);
  auto primary = open(std::nullopt);
  ASSERT_TRUE(primary);
  EXPECT_EQ(primary->display().id, 2u);
  auto gone = open(77);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->display().id, 2u) << "an id that no longer exists opens the primary display";

  // Drawing on the other display is no update of this one.
  ASSERT_EQ(next_change(*primary), FrameResult::updated);
  put_picture((*x)->name(), media::Picture{wire::Bytes(16 * 16 * 4, 0x40), 16, 16}, 1500, 500);
  auto r = primary->next_frame(50ms, async::ThreadWake());
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, FrameResult::unchanged);

  // A changed layout ends the duplication.
  ASSERT_EQ((*x)->run({"xrandr", "--delmonitor", "Right"}), 0);
  FrameResult seen = FrameResult::updated;
  for (int i = 0; i < 50 && seen != FrameResult::access_lost; ++i) seen = next_change(*right);
  EXPECT_EQ(seen, FrameResult::access_lost);
}

TEST_F(X11Capture, ScreenSaverStaysOffWhileADuplicatorIsOpen) {
  auto xd = connect_x((*x)->name());
  ASSERT_TRUE(xd);
  xcb_connection_t* c = xd->connection.get();
  auto saver_state = [&] {
    XcbReply<xcb_screensaver_query_info_reply_t> r(
        xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, xd->screen->root), nullptr));
    return r ? r->state : -1;
  };
  // The screen saver would start after one idle second.
  xcb_set_screen_saver(c, 1, 0, XCB_BLANKING_PREFERRED, XCB_EXPOSURES_DEFAULT);
  auto d = open();
  ASSERT_TRUE(d);
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(saver_state(), XCB_SCREENSAVER_STATE_OFF);
  d.reset();
  // Once the duplicator is gone the saver starts; a slow machine may take its time.
  const auto limit = std::chrono::steady_clock::now() + 30s;
  while (saver_state() != XCB_SCREENSAVER_STATE_ON && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(saver_state(), XCB_SCREENSAVER_STATE_ON);
}

TEST(X11Displays, IdsComeFromTheNameOrThePosition) {
  std::vector<X11Display> earlier;
  EXPECT_EQ(display_id("DP-2", 0, earlier), 2u);
  EXPECT_EQ(display_id("HDMI-1-2", 3, earlier), 4u);
  EXPECT_EQ(display_id("screen", 1, earlier), 2u);
  EXPECT_EQ(display_id("DP-0", 0, earlier), 1u);
  EXPECT_EQ(display_id("DP-99999999999", 5, earlier), 6u);
  earlier.push_back({.area = {.id = 2}});
  EXPECT_EQ(display_id("HDMI-2", 2, earlier), 3u) << "a taken id falls back to the position";
  EXPECT_EQ(display_id("HDMI-2", 1, earlier), 1u) << "and a taken position to the smallest free id";
}

TEST(X11Cursor, PremultipliedImageBecomesStraightColourWithinItsBounds) {
  const std::vector<std::uint32_t> argb = {0x00000000, 0xFF102030, 0x80404040, 0x80FF0000};
  auto shape = pointer_from_argb(2, 2, argb);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->kind, PointerKind::color);
  EXPECT_EQ(shape->pitch, 8u);
  EXPECT_EQ(shape->bytes, (wire::Bytes{0, 0, 0, 0, 0x30, 0x20, 0x10, 0xFF, 0x80, 0x80, 0x80, 0x80, 0, 0, 255, 0x80}));
  EXPECT_FALSE(pointer_from_argb(2, 3, argb)) << "shorter than its size";
  EXPECT_FALSE(pointer_from_argb(0, 0, argb));
  EXPECT_FALSE(pointer_from_argb(4096, 1, std::vector<std::uint32_t>(4096)));
}

}  // namespace
}  // namespace varno::platform
