#include "api/vnc/vnc_address.h"

#include <gtest/gtest.h>

#include "api/vnc/first_picture.h"
#include "api/vnc/vnc_outgoing.h"

namespace varno::vnc {
namespace {

TEST(VncAddress, ChecksWhatTheUserTyped) {
  struct Case {
    const char* text;
    VncAddressCheck check;
  };
  const Case cases[] = {
      {"  [fe80::1]  ", VncAddressCheck::allowed},
      {"192.168.1.20", VncAddressCheck::allowed},
      {"::1", VncAddressCheck::allowed},
      {"100.100.1.1", VncAddressCheck::allowedVpn},
      {"100.64.0.1", VncAddressCheck::allowedVpn},
      {"100.128.0.1", VncAddressCheck::blockedPublic},
      {"8.8.8.8", VncAddressCheck::blockedPublic},
      {"0.0.0.0", VncAddressCheck::blockedNotAHost},
      {"255.255.255.255", VncAddressCheck::blockedNotAHost},
      {"224.0.0.1", VncAddressCheck::blockedNotAHost},
      {"nas.local", VncAddressCheck::nameToResolve},
      {"[", VncAddressCheck::nameToResolve},
      {" \t ", VncAddressCheck::empty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(check_vnc_address(c.text), c.check);
  }
}

TEST(FirstPicture, CountsEachPixelOnceInsideItsSize) {
  FirstPicture f(130, 3, {});
  f.cover({0, 0, 100, 1});
  f.cover({50, 0, 100, 1});  // overlaps, and runs past the width
  EXPECT_EQ(f.covered(), 130u);
  f.cover({129, 2, 5, 5});  // one pixel inside
  f.cover({200, 0, 5, 5});  // nothing inside
  EXPECT_EQ(f.covered(), 131u);
  EXPECT_EQ(f.percent(), 131u * 100 / 390);
  EXPECT_FALSE(f.complete());
  f.cover({0, 0, 130, 3});
  EXPECT_TRUE(f.complete());
  EXPECT_EQ(f.percent(), 100u);
}

TEST(VncOutgoing, MessagesOnTheWire) {
  auto bytes = [](const VncOutgoing& m) { return *encode_outgoing(m, 1920, 1080); };
  EXPECT_EQ(bytes(UpdateRequest{true}), (wire::Bytes{3, 1, 0, 0, 0, 0, 0x07, 0x80, 0x04, 0x38}));
  // Positions beyond the screen are sent as its last pixel.
  EXPECT_EQ(bytes(PointerMessage{5000, 1080, 9}), (wire::Bytes{5, 9, 0x07, 0x7F, 0x04, 0x37}));
  EXPECT_EQ(bytes(KeyMessage{0x10020AC, true}), (wire::Bytes{4, 1, 0, 0, 0x01, 0x00, 0x20, 0xAC}));
  EXPECT_EQ(bytes(ClipboardMessage{{'h', 'i'}}), (wire::Bytes{6, 0, 0, 0, 0, 0, 0, 2, 'h', 'i'}));
  EXPECT_EQ(encode_outgoing(ClipboardMessage{wire::Bytes(1'048'577)}, 1, 1).error().text, "clipboard text too long");
}

}  // namespace
}  // namespace varno::vnc
