#include "protocol-share/control/control_values.h"

#include <gtest/gtest.h>

#include "hex.h"
#include "protocol-share/control/codec.h"
#include "protocol-share/control/version.h"

namespace varno::share {
namespace {

TEST(ProtocolVersion, FeaturesFollowTheOtherSidesMinorVersion) {
  struct Case {
    std::uint32_t minor;
    bool clipboard, files, unlock, display_requests, update_offer;
  };
  const Case cases[] = {
      {0, false, false, false, false, false}, {2, true, false, false, false, false},
      {3, true, true, false, false, false},   {4, true, true, true, false, false},
      {5, true, true, true, true, false},     {6, true, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minor);
    EXPECT_EQ(clipboard_supported(c.minor), c.clipboard);
    EXPECT_EQ(file_transfer_supported(c.minor, permission_control), c.files);
    EXPECT_EQ(unlock_supported(c.minor), c.unlock);
    EXPECT_EQ(display_requests_supported(c.minor), c.display_requests);
    EXPECT_EQ(update_offer_supported(c.minor), c.update_offer);
  }
  EXPECT_FALSE(file_transfer_supported(6, permission_view));
  EXPECT_TRUE(accepts_protocol_major(2));
  EXPECT_FALSE(accepts_protocol_major(3));
}

TEST(ProtocolVersion, OnlyPermissionTwoGrantsControl) {
  for (std::int32_t p : {0, 1, 3, -2}) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(grants_control(p));
    EXPECT_FALSE(clipboard_open(p, true, 6));
  }
  EXPECT_TRUE(grants_control(2));
  EXPECT_TRUE(clipboard_open(2, true, 2));
  EXPECT_FALSE(clipboard_open(2, true, 1));
  EXPECT_FALSE(clipboard_open(2, false, 6));
}

TEST(ControlValues, UnknownCloseReasonsAreUserStopped) {
  EXPECT_EQ(close_reason_from_wire(0), CloseReason::user_stopped);
  EXPECT_EQ(close_reason_from_wire(1), CloseReason::viewer_away);
  EXPECT_EQ(close_reason_from_wire(2), CloseReason::sharer_failed);
  EXPECT_EQ(close_reason_from_wire(3), CloseReason::updating);
  for (std::int32_t r : {-1, 4, 1000}) EXPECT_EQ(close_reason_from_wire(r), CloseReason::user_stopped);
}

TEST(ControlValues, DisplaysGoToTheWireWithoutRotationAndComeBackWithoutIt) {
  const std::vector<media::DisplayInfo> list{{3, 2560, 1440}, {1, 1920, 1080}};
  v1::ControlMessage m;
  add_wire_displays(list, *m.mutable_display_changed()->mutable_displays());
  m.mutable_display_changed()->set_shown_display(1);
  for (const auto& d : m.display_changed().displays()) EXPECT_EQ(d.rotation(), 0u);
  EXPECT_EQ(displays_from_wire(m.display_changed().displays()), list);

  // A Display with rotation 90 decodes; the list drops the rotation.
  auto decoded = decode_control_loop(varno::test::from_hex("32 0A 0A 08 08 02 10 0A 18 14 20 5A"));
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->display_changed().displays_size(), 1);
  EXPECT_EQ(decoded->display_changed().displays(0).rotation(), 90u);
  EXPECT_EQ(displays_from_wire(decoded->display_changed().displays()), (std::vector<media::DisplayInfo>{{2, 10, 20}}));
}

}  // namespace
}  // namespace varno::share
