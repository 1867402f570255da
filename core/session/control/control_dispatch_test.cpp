#include "session/control/control_dispatch.h"

#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace varno::session::inline control {
namespace {

namespace v1 = share::v1;

// Every target of one side, with the video sender's two entries recorded.
struct Targets {
  explicit Targets(SessionSide side, std::optional<ClipboardGate> clipboard = ClipboardGate(true, true, false)) {
    t.side = side;
    t.keyframe_request = std::make_shared<async::SharedFlag>();
    t.resend = [this](std::uint32_t frame, std::vector<std::uint32_t> pieces) {
      resends.push_back({frame, std::move(pieces)});
    };
    t.refine = [this](v1::RefineRequest request) { refines.push_back(std::move(request)); };
    t.status = std::make_shared<StatusCells>();
    t.clipboard = std::move(clipboard);
    t.file_control = std::make_shared<FileControlQueue>();
    t.picture = std::make_shared<varno::media::PictureControl>();
    t.displays = std::make_shared<varno::media::DisplayList>();
    t.update_orders = std::make_shared<UpdateOrders>();
    t.update_offer = std::make_shared<UpdateOffer>();
    idle = t.video_idle.renew();
  }

  // What the message changed, in one comparable line.
  std::string effects() {
    std::string out;
    auto add = [&](const std::string& s) { out += (out.empty() ? "" : "; ") + s; };
    if (t.keyframe_request->is_raised()) add("keyframe");
    for (const auto& [frame, pieces] : resends) {
      add("resend " + std::to_string(frame) + "/" + std::to_string(pieces.size()));
    }
    for (const auto& r : refines) add("refine " + std::to_string(r.width()) + "x" + std::to_string(r.height()));
    for (auto id : idle->take_all()) add("idle " + std::to_string(id));
    if (t.status->admin_unreachable) {
      add("admin unreachable " + std::to_string(t.status->admin_unreachable_reason.load()));
    }
    if (t.status->screen_hidden) add("hidden");
    if (t.clipboard && t.clipboard->is_open()) add("clipboard open");
    if (t.file_control) {
      for (const auto& m : t.file_control->take_all()) add("file " + std::to_string(m.body_case()));
    }
    if (auto d = t.picture->requested_display()) add("show " + std::to_string(*d));
    if (t.picture->is_paused()) add("paused");
    if (auto d = t.displays->get(); !d.displays.empty() || d.shown != 0) {
      add("displays " + std::to_string(d.displays.size()) + " shown " + std::to_string(d.shown));
    }
    if (auto order = t.update_orders->latest()) add("update order " + *order);
    if (auto offered = t.update_offer->offered_version(); !offered.empty()) add("offered " + offered);
    return out;
  }

  boost::asio::io_context io;
  ControlTargets t;
  std::shared_ptr<varno::media::VideoIdleQueue> idle;
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> resends;
  std::vector<v1::RefineRequest> refines;
};

v1::ControlMessage message(const std::function<void(v1::ControlMessage&)>& fill) {
  v1::ControlMessage m;
  fill(m);
  return m;
}

struct Case {
  const char* name;
  v1::ControlMessage message;
  std::string on_sharer;  // effects when the sharer's dispatch takes it
  std::string on_viewer;
};

std::vector<Case> cases() {
  using M = v1::ControlMessage;
  return {
      {"DisplayChanged", message([](M& m) {
         auto* d = m.mutable_display_changed();
         auto* first = d->add_displays();
         first->set_id(1), first->set_width(1920), first->set_height(1080), first->set_rotation(90);
         d->add_displays()->set_id(2);
         d->set_shown_display(2);
       }),
       "", "displays 2 shown 2"},
      {"KeyframeRequest", message([](M& m) { m.mutable_keyframe_request()->set_last_complete_frame(9); }),
       "keyframe", ""},
      {"VideoIdle", message([](M& m) { m.mutable_video_idle()->set_last_frame(41); }), "", "idle 41"},
      {"AdminWindowsUnreachable", message([](M& m) { m.mutable_admin_windows_unreachable()->set_reason(2); }), "",
       "admin unreachable 2"},
      {"RefineRequest", message([](M& m) {
         m.mutable_refine_request()->set_width(640), m.mutable_refine_request()->set_height(480);
       }),
       "refine 640x480", ""},
      {"VideoResend", message([](M& m) {
         m.mutable_video_resend()->set_frame_id(77);
         m.mutable_video_resend()->add_pieces(3), m.mutable_video_resend()->add_pieces(5);
       }),
       "resend 77/2", ""},
      {"ClipboardChanged on", message([](M& m) { m.mutable_clipboard_changed()->set_enabled(true); }), "",
       "clipboard open"},
      {"FileOffer", message([](M& m) { m.mutable_file_offer()->set_offer_id(1); }), "file 17", "file 17"},
      {"FileAnswer", message([](M& m) { m.mutable_file_answer()->set_offer_id(1); }), "file 18", "file 18"},
      {"FileCancel", message([](M& m) { m.mutable_file_cancel()->set_offer_id(1); }), "file 19", "file 19"},
      {"FileDone", message([](M& m) { m.mutable_file_done()->set_offer_id(1); }), "file 20", "file 20"},
      {"ShowDisplay", message([](M& m) { m.mutable_show_display()->set_display(3); }), "show 3", ""},
      {"PauseVideo", message([](M& m) { m.mutable_pause_video()->set_paused(true); }), "paused", ""},
      {"ScreenHidden", message([](M& m) { m.mutable_screen_hidden()->set_hidden(true); }), "", "hidden"},
      {"UpdateOffered", message([](M& m) { m.mutable_update_offered()->set_version("2.5.0"); }), "",
       "offered 2.5.0"},
      {"UpdateNow not offered", message([](M& m) { m.mutable_update_now()->set_version("2.5.0"); }), "", ""},
      {"Hello", message([](M& m) { m.mutable_hello()->set_protocol_major(2); }), "", ""},
      {"Welcome", message([](M& m) { m.mutable_welcome()->set_clipboard(true); }), "", ""},
      {"Reject", message([](M& m) { m.mutable_reject()->set_reason(3); }), "", ""},
      {"PermissionChanged", message([](M& m) { m.mutable_permission_changed()->set_permission(2); }), "", ""},
      {"ReceiverReport", message([](M& m) { m.mutable_receiver_report()->set_lost_frames(4); }), "", ""},
      {"FirstFrameReceived", message([](M& m) { m.mutable_first_frame_received(); }), "", ""},
      {"Close", message([](M& m) { m.mutable_close()->set_reason(1); }), "", ""},
      {"no body", v1::ControlMessage(), "", ""},
  };
}

// Each message applied by each side's dispatch; a kind that only the receiving side itself sends changes
// nothing, so a viewer cannot switch the sharer's clipboard, pause or picture state by sending the sharer's
// messages, nor the sharer the viewer's.
TEST(ControlDispatch, EachMessageToItsEffectOnEachSide) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    Targets sharer(SessionSide::sharer);
    handle_control_message(sharer.t, c.message);
    EXPECT_EQ(sharer.effects(), c.on_sharer);
    Targets viewer(SessionSide::viewer);
    handle_control_message(viewer.t, c.message);
    EXPECT_EQ(viewer.effects(), c.on_viewer);
  }
}

TEST(ControlDispatch, DisplayChangedKeepsIdsAndSizes) {
  Targets viewer(SessionSide::viewer);
  handle_control_message(viewer.t, cases()[0].message);
  const varno::media::Displays expected{{{1, 1920, 1080}, {2, 0, 0}}, 2};
  EXPECT_EQ(viewer.t.displays->get(), expected);
}

TEST(ControlDispatch, AViewerCannotSwitchOnTheSharersClipboard) {
  Targets sharer(SessionSide::sharer, ClipboardGate(true, true, true));
  ASSERT_FALSE(sharer.t.clipboard->set_open(false));  // the sharer switched clipboard following off
  handle_control_message(sharer.t, message([](auto& m) { m.mutable_clipboard_changed()->set_enabled(true); }));
  EXPECT_FALSE(sharer.t.clipboard->is_open());
}

TEST(ControlDispatch, ClipboardChangedRespectsTheGatesConditions) {
  struct GateCase {
    const char* name;
    std::optional<ClipboardGate> gate;
    bool enabled;
    bool open;
  };
  const GateCase gates[] = {
      {"allowed and possible, on", ClipboardGate(true, true, false), true, true},
      {"allowed and possible, off", ClipboardGate(true, true, true), false, false},
      {"not allowed", ClipboardGate(false, true, false), true, false},
      {"not possible", ClipboardGate(true, false, false), true, false},
      {"no clipboard", std::nullopt, true, false},
  };
  for (const auto& g : gates) {
    SCOPED_TRACE(g.name);
    Targets viewer(SessionSide::viewer, g.gate);
    handle_control_message(viewer.t, message([&](auto& m) { m.mutable_clipboard_changed()->set_enabled(g.enabled); }));
    EXPECT_EQ(viewer.t.clipboard && viewer.t.clipboard->is_open(), g.open);
  }
}

TEST(ControlDispatch, AnUpdateOrderMustNameTheOfferedVersion) {
  struct OrderCase {
    const char* name;
    std::string offered;
    std::string ordered;
    std::optional<std::string> order;
  };
  const OrderCase orders[] = {
      {"the offered version", "2.5.0", "2.5.0", "2.5.0"},
      {"another version", "2.5.0", "9.9.9", std::nullopt},
      {"nothing offered", "", "2.5.0", std::nullopt},
      {"empty order, nothing offered", "", "", std::nullopt},
  };
  for (const auto& o : orders) {
    SCOPED_TRACE(o.name);
    Targets sharer(SessionSide::sharer);
    if (!o.offered.empty()) sharer.t.update_offer->set(o.offered);
    handle_control_message(sharer.t, message([&](auto& m) { m.mutable_update_now()->set_version(o.ordered); }));
    EXPECT_EQ(sharer.t.update_orders->latest(), o.order);
  }
}

TEST(ControlDispatch, FileMessagesWithoutAnOpenFileQueueAreDropped) {
  Targets closed(SessionSide::sharer);
  closed.t.file_control->close();
  handle_control_message(closed.t, cases()[7].message);
  EXPECT_TRUE(closed.t.file_control->ended());

  Targets none(SessionSide::viewer);
  none.t.file_control.reset();
  handle_control_message(none.t, cases()[7].message);
  EXPECT_EQ(none.effects(), "");
}

TEST(ControlDispatch, RenewingTheVideoIdleQueueEndsTheOldOne) {
  Targets viewer(SessionSide::viewer);
  auto first = viewer.idle;
  auto second = viewer.t.video_idle.renew();
  handle_control_message(viewer.t, message([](auto& m) { m.mutable_video_idle()->set_last_frame(5); }));
  EXPECT_TRUE(first->ended());
  EXPECT_EQ(second->take_all(), std::vector<std::uint32_t>{5});

  Targets closed(SessionSide::viewer);
  closed.idle->close();
  handle_control_message(closed.t, message([](auto& m) { m.mutable_video_idle()->set_last_frame(6); }));
  EXPECT_TRUE(closed.idle->ended());
}

}  // namespace
}  // namespace varno::session::control
