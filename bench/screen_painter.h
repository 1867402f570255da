#pragma once
// Shows the viewer's pictures on an X display: each picture the core publishes is put whole on the display's root
// window, one request a strip, and is on the screen when paint returns. This is the bridge's viewer path up to
// the glass without the program's Qt scene graph, which a benchmark cannot join a share through without driving
// the user interface.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xcb_owners.h"

namespace varno::bench {

class ScreenPainter {
 public:
  // Nothing when the display cannot be opened.
  [[nodiscard]] static std::unique_ptr<ScreenPainter> open(const std::string& display);

  // Puts a width × height RGBA picture at the top-left corner and waits until the X server has shown it.
  void paint(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height);

 private:
  explicit ScreenPainter(platform::XcbDisplay x);

  platform::XcbDisplay x_;
  std::uint32_t gc_ = 0;
  std::vector<std::uint8_t> strip_;
};

}  // namespace varno::bench
