#pragma once
// The glass-to-glass benchmark's two computers: two `varno` programs, each on a private 1920 × 1080 X display of
// its own, the first sharing its screen and the second viewing it full screen at the picture's own pixels. A
// driver script (viewing_pair.py) starts them and works their windows over the accessibility bus as a person
// would; that set-up is not measured. What the benchmark measures it reads from the displays themselves.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace varno::bench {

struct PicturePlace {
  int x = 0;
  int y = 0;
};

// The viewing program's window, over the frames it drew since the last reading, as Qt's scene graph times them:
// the mean milliseconds of taking the picture into the scene (sync), painting the window (render) and handing
// the painted window to the X server (swap). Qt gives each step in whole milliseconds.
struct WindowFrames {
  int frames = 0;
  double sync_ms = 0;
  double render_ms = 0;
  double swap_ms = 0;
};

class ProgramPair {
 public:
  // Starts the driver on the programs of the build folder and waits for its displays; throws when it cannot.
  // `environment` ("NAME=value" entries) is added to the programs' environment.
  ProgramPair(const std::string& driver, const std::string& build_folder,
              const std::vector<std::string>& environment = {});
  // Ends the programs and the displays and waits for the driver.
  ~ProgramPair();
  ProgramPair(const ProgramPair&) = delete;
  ProgramPair& operator=(const ProgramPair&) = delete;

  [[nodiscard]] const std::string& sharer_display() const { return sharer_display_; }
  [[nodiscard]] const std::string& viewer_display() const { return viewer_display_; }

  // Shares the sharer's screen and has the viewer join and show it; returns where the picture's top-left corner
  // is on the viewer's screen. Throws when that fails.
  PicturePlace view();
  // The video bytes the viewing program has received, as its session details show them (in steps of 1024),
  // read the moment they change.
  std::uint64_t received_bytes();
  // The viewing program's frames since the last call (or since it started).
  WindowFrames window_frames();
  // Ends both programs; the displays stay.
  void end_programs();

 private:
  std::string ask(const std::string& command);
  std::string reply();
  void stop_driver();

  pid_t pid_ = -1;
  int to_driver_ = -1;
  int from_driver_ = -1;
  std::string pending_;
  std::string sharer_display_, viewer_display_;
  bool programs_running_ = true;
};

}  // namespace varno::bench
