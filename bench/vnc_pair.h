#pragma once
// An established VNC pair for comparison: x11vnc serving one X display and TigerVNC's viewer showing it full
// screen on another, connected through a relay that counts what the server sends (counting_relay.h). Both
// programs run as they come, with their own default settings.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "counting_relay.h"

namespace varno::bench {

class VncPair {
 public:
  // Starts both and returns once x11vnc takes connections; started() says whether it came that far.
  VncPair(const std::string& served_display, const std::string& viewer_display);
  // Stops the viewer, then the server.
  ~VncPair();
  VncPair(const VncPair&) = delete;
  VncPair& operator=(const VncPair&) = delete;

  [[nodiscard]] bool started() const { return viewer_ > 0; }
  // The bytes x11vnc has sent to the viewer so far.
  [[nodiscard]] std::uint64_t server_bytes() const { return relay_ ? relay_->server_bytes() : 0; }

 private:
  pid_t server_ = -1;
  pid_t viewer_ = -1;
  std::unique_ptr<CountingRelay> relay_;
};

}  // namespace varno::bench
