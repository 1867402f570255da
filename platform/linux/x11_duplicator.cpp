// Display duplication on X11: the part of the monitor's area that XDamage reports changed is read through MIT-SHM
// (the whole area at first), the pointer's shape comes from XFixes and its position is read when XInput2 reports a raw
// motion, RandR says when the layout changes (the duplication is then lost) and the screen saver stays suspended
// while the duplicator is open. A still screen with a still pointer costs no request to the X server but the
// periodic layout check, and the caller's thread sleeps in between.
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/screensaver.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include "x11_cursor.h"
#include "x11_displays.h"
#include "x11_pixels.h"
#include "xcb_owners.h"

namespace varno::platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto layout_period = std::chrono::milliseconds(250);
// Without raw motion events the pointer is read as often as frames come.
constexpr auto pointer_period = std::chrono::milliseconds(16);

bool has_extension(xcb_connection_t* c, xcb_extension_t* ext) {
  const xcb_query_extension_reply_t* e = xcb_get_extension_data(c, ext);
  return e && e->present;
}

std::uint8_t first_event(xcb_connection_t* c, xcb_extension_t* ext) {
  return xcb_get_extension_data(c, ext)->first_event;
}

// Whether the screen's pixels are 32 bits wide, the layout the BGRA copy expects.
bool screen_is_32_bits(xcb_connection_t* c, const xcb_screen_t& screen) {
  if (screen.root_depth != 24 && screen.root_depth != 32) return false;
  const xcb_setup_t* setup = xcb_get_setup(c);
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
    if (it.data->depth == screen.root_depth) return it.data->bits_per_pixel == 32;
  return false;
}

// How the screen's 32-bit pixels are laid out, from the server's byte order and the root window's visual.
std::optional<X11PixelLayout> screen_pixel_layout(xcb_connection_t* c, const xcb_screen_t& screen) {
  for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem; xcb_depth_next(&depth))
    for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem; xcb_visualtype_next(&visual))
      if (visual.data->visual_id == screen.root_visual)
        return x11_pixel_layout(xcb_get_setup(c)->image_byte_order, visual.data->red_mask, visual.data->green_mask,
                                visual.data->blue_mask);
  return std::nullopt;
}

// A rectangle of the display in its own coordinates.
struct Box {
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// The part of a damaged rectangle of the screen that lies on the display; none when they do not overlap.
std::optional<Box> on_display(const DisplayArea& a, const xcb_rectangle_t& r) {
  const auto x = static_cast<std::int64_t>(a.x), y = static_cast<std::int64_t>(a.y);
  const Box box{std::max<std::int64_t>(r.x - x, 0), std::max<std::int64_t>(r.y - y, 0),
                std::min<std::int64_t>(r.x + r.width - x, static_cast<std::int64_t>(a.width)),
                std::min<std::int64_t>(r.y + r.height - y, static_cast<std::int64_t>(a.height))};
  if (box.right <= box.left || box.bottom <= box.top) return std::nullopt;
  return box;
}

Box joined(const std::optional<Box>& a, const Box& b) {
  if (!a) return b;
  return {std::min(a->left, b.left), std::min(a->top, b.top), std::max(a->right, b.right),
          std::max(a->bottom, b.bottom)};
}

class X11Duplicator final : public Duplicator {
 public:
  X11Duplicator(XcbDisplay x, ShmSegment shm, xcb_shm_seg_t seg, xcb_damage_damage_t damage, DisplayArea area,
                X11PixelLayout layout, std::optional<std::uint8_t> input_opcode)
      : x_(std::move(x)), shm_(std::move(shm)), seg_(seg), damage_(damage), area_(area), layout_(layout),
        input_opcode_(input_opcode) {
    xcb_connection_t* c = x_.connection.get();
    damage_event_ = first_event(c, &xcb_damage_id) + XCB_DAMAGE_NOTIFY;
    cursor_event_ = first_event(c, &xcb_xfixes_id) + XCB_XFIXES_CURSOR_NOTIFY;
    randr_screen_event_ = first_event(c, &xcb_randr_id) + XCB_RANDR_SCREEN_CHANGE_NOTIFY;
    randr_notify_event_ = first_event(c, &xcb_randr_id) + XCB_RANDR_NOTIFY;
  }

  std::expected<FrameResult, CaptureError> next_frame(std::chrono::milliseconds timeout,
                                                    const async::ThreadWake& wake) override {
    xcb_connection_t* c = x_.connection.get();
    const auto deadline = Clock::now() + timeout;
    bool updated = false;
    for (;;) {
      // RandR sends no event when monitors are set or deleted, so the layout is also read now and then.
      // A pointer warped by a program makes no raw motion, so the pointer is read then too.
      if (Clock::now() - layout_checked_ >= layout_period) {
        // Asked first, so that the question travels with the layout check's own and costs no round trip.
        const auto pointer = xcb_query_pointer(c, x_.screen->root);
        check_layout();
        if (follow_pointer(pointer)) updated = true;
      }
      if (!input_opcode_ && Clock::now() - pointer_read_ >= pointer_period && follow_pointer()) updated = true;
      take_events();
      if (xcb_connection_has_error(c)) return std::unexpected(CaptureError::ConnectionLost);
      if (refused_) return std::unexpected(CaptureError::RequestRefused);
      if (lost_) return FrameResult::access_lost;
      if (updated || dirty_ || cursor_changed_ || pointer_moved_) break;
      const auto now = Clock::now();
      if (now >= deadline) break;
      auto until = std::min(deadline, layout_checked_ + layout_period);
      if (!input_opcode_) until = std::min(until, pointer_read_ + pointer_period);
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
      std::array<pollfd, 2> p{pollfd{.fd = xcb_get_file_descriptor(c), .events = POLLIN, .revents = 0},
                              pollfd{.fd = wake.fd(), .events = POLLIN, .revents = 0}};
      ::poll(p.data(), p.size(), static_cast<int>(std::clamp<long long>(left, 0, 1'000'000)));
      if (p[1].revents & POLLIN) break;
    }
    if (dirty_) {
      if (auto r = capture(); !r) return std::unexpected(r.error());
      updated = true;
    }
    if (cursor_changed_) {
      fetch_cursor();
      updated = true;
    }
    if (pointer_moved_ && follow_pointer()) updated = true;
    if (xcb_connection_has_error(c)) return std::unexpected(CaptureError::ConnectionLost);
    return updated ? FrameResult::updated : FrameResult::unchanged;
  }

  const media::Picture& picture() const noexcept override { return picture_; }
  media::Rows take_changed_rows() override { return std::exchange(changed_rows_, media::Rows{}); }
  const std::optional<PointerShape>& pointer() const noexcept override { return pointer_; }
  DisplayArea display() const noexcept override { return area_; }

 private:
  void take_events() {
    xcb_connection_t* c = x_.connection.get();
    while (XcbReply<xcb_generic_event_t> e{xcb_poll_for_event(c)}) {
      const std::uint8_t type = e->response_type & 0x7F;
      if (e->response_type == 0) {
        // An error of a request sent without waiting for its answer (damage, cursor or RandR): the duplication
        // is no longer what it was set up to be.
        refused_ = true;
      } else if (type == damage_event_) {
        const auto& d = *reinterpret_cast<const xcb_damage_notify_event_t*>(e.get());
        if (const auto box = on_display(area_, d.area)) {
          damaged_ = joined(damaged_, *box);
          dirty_ = true;
        }
      } else if (type == cursor_event_) {
        cursor_changed_ = true;
      } else if (type == XCB_GE_GENERIC && input_opcode_ &&
                 reinterpret_cast<const xcb_ge_generic_event_t*>(e.get())->extension == *input_opcode_) {
        pointer_moved_ = true;
      } else if (type == randr_screen_event_ || type == randr_notify_event_) {
        check_layout();
      }
    }
  }

  // The duplication holds while its display keeps its place and size on a screen of the same size.
  void check_layout() {
    layout_checked_ = Clock::now();
    xcb_connection_t* c = x_.connection.get();
    // The geometry is asked before the monitor list, whose round trips then carry it.
    const auto geometry = xcb_get_geometry(c, x_.screen->root);
    const auto displays = list_x11_displays(c, *x_.screen);
    XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometry, nullptr));
    const bool kept = std::any_of(displays.begin(), displays.end(), [&](const X11Display& d) { return d.area == area_; });
    if (!kept || !g || area_.x + area_.width > g->width || area_.y + area_.height > g->height) lost_ = true;
  }

  // Reads the damaged part of the display into the picture; the whole display the first time. A damage event
  // that the server sent before the subtraction but that arrives after it marks its area for the next read.
  std::expected<void, CaptureError> capture() {
    xcb_connection_t* c = x_.connection.get();
    // Damage before this point is in the image read next; damage after it raises a new event.
    xcb_damage_subtract(c, damage_, XCB_NONE, XCB_NONE);
    dirty_ = false;
    const auto full_w = static_cast<std::uint32_t>(area_.width), full_h = static_cast<std::uint32_t>(area_.height);
    const bool whole = picture_.width != full_w || picture_.height != full_h || !damaged_;
    const Box box = whole ? Box{0, 0, full_w, full_h} : *damaged_;
    damaged_.reset();
    const auto w = static_cast<std::uint16_t>(box.right - box.left), h = static_cast<std::uint16_t>(box.bottom - box.top);
    XcbReply<xcb_generic_error_t> error;
    xcb_generic_error_t* raw_error = nullptr;
    XcbReply<xcb_shm_get_image_reply_t> image(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, x_.screen->root, static_cast<std::int16_t>(area_.x + box.left),
                          static_cast<std::int16_t>(area_.y + box.top), w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg_,
                          0),
        &raw_error));
    error.reset(raw_error);
    if (!image) {
      // The screen shrank under the display before RandR's event arrived.
      if (error && error->error_code == XCB_MATCH) {
        lost_ = true;
        return {};
      }
      return std::unexpected(CaptureError::NoScreenImage);
    }
    const std::size_t pixels = std::size_t{w} * h;
    if (std::size_t{image->size} < pixels * 4 || shm_.size() < pixels * 4)
      return std::unexpected(CaptureError::ImageTooSmall);
    if (whole) {
      picture_.width = full_w;
      picture_.height = full_h;
      picture_.pixels.resize(pixels * 4);
      copy_x11_pixels(shm_.data(), picture_.pixels.data(), pixels, layout_);
    } else {
      // The image's rows follow one another without padding; each goes to its place in the picture.
      const auto left = static_cast<std::size_t>(box.left), top = static_cast<std::size_t>(box.top);
      for (std::size_t row = 0; row < h; ++row)
        copy_x11_pixels(shm_.data() + row * w * 4, picture_.pixels.data() + ((top + row) * full_w + left) * 4, w,
                        layout_);
    }
    changed_rows_ = changed_rows_ | media::Rows{static_cast<std::uint32_t>(box.top), static_cast<std::uint32_t>(box.bottom)};
    return {};
  }

  void fetch_cursor() {
    cursor_changed_ = false;
    xcb_connection_t* c = x_.connection.get();
    XcbReply<xcb_xfixes_get_cursor_image_reply_t> r(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!r) return;
    const std::span<const std::uint32_t> argb(xcb_xfixes_get_cursor_image_cursor_image(r.get()),
                                              static_cast<std::size_t>(
                                                  std::max(0, xcb_xfixes_get_cursor_image_cursor_image_length(r.get()))));
    auto shape = pointer_from_argb(r->width, r->height, argb);
    if (!shape) return;
    hot_x_ = r->xhot;
    hot_y_ = r->yhot;
    pointer_ = std::move(*shape);
    place_pointer();
  }

  // Reads the pointer position; true when it moved or the visibility changed.
  bool follow_pointer() { return follow_pointer(xcb_query_pointer(x_.connection.get(), x_.screen->root)); }
  // The same with the question asked already.
  bool follow_pointer(xcb_query_pointer_cookie_t asked) {
    pointer_moved_ = false;
    pointer_read_ = Clock::now();
    XcbReply<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(x_.connection.get(), asked, nullptr));
    if (!r) return false;
    const bool moved = r->root_x != root_x_ || r->root_y != root_y_ || bool(r->same_screen) != on_screen_;
    root_x_ = r->root_x;
    root_y_ = r->root_y;
    on_screen_ = r->same_screen;
    place_pointer();
    return moved;
  }

  // The shape's top-left pixel goes where the hot spot puts it, in the display's coordinates.
  void place_pointer() {
    if (!pointer_) return;
    pointer_->x = root_x_ - hot_x_ - static_cast<std::int32_t>(area_.x);
    pointer_->y = root_y_ - hot_y_ - static_cast<std::int32_t>(area_.y);
    pointer_->visible = on_screen_;
  }

  XcbDisplay x_;
  ShmSegment shm_;
  xcb_shm_seg_t seg_;
  xcb_damage_damage_t damage_;
  DisplayArea area_;
  std::uint8_t damage_event_ = 0, cursor_event_ = 0, randr_screen_event_ = 0, randr_notify_event_ = 0;
  media::Picture picture_;
  // What damage reported since the last read, and the rows the reads changed since the caller last asked.
  std::optional<Box> damaged_;
  media::Rows changed_rows_;
  std::optional<PointerShape> pointer_;
  std::int32_t root_x_ = 0, root_y_ = 0, hot_x_ = 0, hot_y_ = 0;
  bool on_screen_ = false;
  bool dirty_ = true;
  bool cursor_changed_ = true;
  bool pointer_moved_ = true;
  bool lost_ = false;
  bool refused_ = false;  // the server sent an X error
  X11PixelLayout layout_;
  // XInput2's major opcode when the server reports raw motion; without it the pointer is read at every frame.
  std::optional<std::uint8_t> input_opcode_;
  Clock::time_point layout_checked_ = Clock::now();
  Clock::time_point pointer_read_ = Clock::now();
};

// Asks for every device's raw motion on the root window, which the server sends whatever window the pointer is
// over and also while another client holds a grab (from version 2.1 on); the opcode that marks those events, or
// none where the server lacks XInput 2.
std::optional<std::uint8_t> select_raw_motion(xcb_connection_t* c, xcb_window_t root) {
  const xcb_query_extension_reply_t* e = xcb_get_extension_data(c, &xcb_input_id);
  if (!e || !e->present) return std::nullopt;
  XcbReply<xcb_input_xi_query_version_reply_t> version(
      xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
  if (!version || version->major_version < 2) return std::nullopt;
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
  } selection{{XCB_INPUT_DEVICE_ALL, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
  xcb_input_xi_select_events(c, root, 1, &selection.head);
  return e->major_opcode;
}

OpenError failed(std::string text) { return {OpenError::Kind::Failed, std::move(text)}; }

class X11Desktop final : public Desktop {
 public:
  explicit X11Desktop(std::string name) : name_(std::move(name)) {}

  std::expected<std::unique_ptr<Duplicator>, OpenError> open_duplicator(std::optional<std::uint32_t> wanted) override {
    auto x = connect_x(name_);
    if (!x) return std::unexpected(failed(std::string(text(x.error()))));
    xcb_connection_t* c = x->connection.get();
    struct Needed {
      xcb_extension_t* ext;
      const char* name;
    };
    for (auto [ext, ext_name] : {Needed{&xcb_shm_id, "MIT-SHM"}, Needed{&xcb_damage_id, "DAMAGE"},
                                 Needed{&xcb_xfixes_id, "XFIXES"}, Needed{&xcb_randr_id, "RANDR"}})
      if (!has_extension(c, ext)) return std::unexpected(failed(std::string("the X server lacks ") + ext_name));
    // Damage and XFixes take no requests before their versions are agreed.
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    if (!screen_is_32_bits(c, *x->screen)) return std::unexpected(failed("the screen is not 32 bits a pixel"));
    const auto layout = screen_pixel_layout(c, *x->screen);
    if (!layout) return std::unexpected(failed("the screen's colours are not 8 bits each"));

    const auto displays = list_x11_displays(c, *x->screen);
    auto chosen = std::find_if(displays.begin(), displays.end(),
                               [&](const X11Display& d) { return wanted && d.area.id == *wanted; });
    if (chosen == displays.end())
      chosen = std::find_if(displays.begin(), displays.end(), [](const X11Display& d) { return d.primary; });
    if (chosen == displays.end()) return std::unexpected(failed("no screen found"));
    const DisplayArea area = chosen->area;
    if (area.width < 1 || area.height < 1 || area.width > 32767 || area.height > 32767)
      return std::unexpected(failed("no screen found"));

    auto shm = ShmSegment::create(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height) * 4);
    if (!shm) return std::unexpected(failed("no shared memory for the screen"));
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    if (XcbReply<xcb_generic_error_t> e{xcb_request_check(c, xcb_shm_attach_checked(c, seg, shm->id(), 0))})
      return std::unexpected(failed("the X server cannot share memory with this process"));
    shm->remove_when_detached();

    const xcb_damage_damage_t damage = xcb_generate_id(c);
    xcb_damage_create(c, damage, x->screen->root, XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
    xcb_xfixes_select_cursor_input(c, x->screen->root, XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
    const auto input_opcode = select_raw_motion(c, x->screen->root);
    xcb_randr_select_input(c, x->screen->root,
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    // Keeps the display awake while the duplicator is open; the server undoes it when the connection closes.
    if (has_extension(c, &xcb_screensaver_id)) xcb_screensaver_suspend(c, 1);
    xcb_flush(c);
    if (xcb_connection_has_error(c)) return std::unexpected(failed("the X connection failed"));
    return std::make_unique<X11Duplicator>(std::move(*x), std::move(*shm), seg, damage, area, *layout, input_opcode);
  }

  std::vector<media::DisplayInfo> display_list() override {
    auto x = connect_x(name_);
    if (!x) return {};
    std::vector<media::DisplayInfo> out;
    for (const auto& d : list_x11_displays(x->connection.get(), *x->screen))
      out.push_back({d.area.id, static_cast<std::uint32_t>(d.area.width), static_cast<std::uint32_t>(d.area.height)});
    return out;
  }

 private:
  std::string name_;
};

}  // namespace

std::unique_ptr<Desktop> x11_desktop(std::string display_name) {
  return std::make_unique<X11Desktop>(std::move(display_name));
}

}  // namespace varno::platform
