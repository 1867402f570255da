// Clipboard following between two real X displays, as other programs on each desktop see it.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "api/clipboard/clipboard_sync.h"
#include "api/testing/session_ends_test_support.h"
#include "xvfb.h"

namespace varno::clipboard {
namespace {

using namespace std::chrono_literals;
using platform::test_support::Xvfb;

std::shared_ptr<platform::Clipboard> clipboard_of(const Xvfb& x) {
  auto clipboard = platform::x11_clipboard(x.name());
  EXPECT_TRUE(clipboard.has_value());
  return clipboard ? std::shared_ptr<platform::Clipboard>(std::move(*clipboard)) : nullptr;
}

void copy_on(const Xvfb& x, const std::string& text) {
  ASSERT_EQ(x.run({"xclip", "-selection", "clipboard", "-i"}, text), 0);
}

// What xclip reads from the display's clipboard once it shows `text`, or its last reading after a minute.
std::string wait_for_text(const Xvfb& x, const std::string& text) {
  std::string seen;
  for (int i = 0; i < 600; ++i) {
    seen.clear();
    if (x.run({"xclip", "-selection", "clipboard", "-o"}, {}, &seen) == 0 && seen == text) break;
    std::this_thread::sleep_for(100ms);
  }
  return seen;
}

TEST(ClipboardDesktops, TextFollowsBothWays) {
  auto sharer_x = Xvfb::start(320, 240);
  auto viewer_x = Xvfb::start(320, 240);
  ASSERT_TRUE(sharer_x && viewer_x) << "Xvfb did not start";
  test::SessionEnds peers;
  session::ClipboardGate gate{true, true, true};
  auto sharer_side = ClipboardSync::start(
      peers.io.get_executor(),
      {std::make_shared<ClipboardWriter>(*peers.sharer, gate), peers.sharer_channels, gate, clipboard_of(*sharer_x)});
  auto viewer_side = ClipboardSync::start(
      peers.io.get_executor(),
      {std::make_shared<ClipboardWriter>(*peers.viewer, gate), peers.viewer_channels, gate, clipboard_of(*viewer_x)});

  copy_on(*sharer_x, "from the sharer ✓");
  EXPECT_EQ(wait_for_text(*viewer_x, "from the sharer ✓"), "from the sharer ✓");
  copy_on(*viewer_x, "from the viewer สวัสดี");
  EXPECT_EQ(wait_for_text(*sharer_x, "from the viewer สวัสดี"), "from the viewer สวัสดี");

  std::string large(1'048'576, 'q');
  copy_on(*sharer_x, large);
  EXPECT_EQ(wait_for_text(*viewer_x, large).size(), large.size());
}

}  // namespace
}  // namespace varno::clipboard
