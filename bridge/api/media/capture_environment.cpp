#include "api/media/capture_environment.h"

namespace varno::media_api {

const video::CaptureEnvironment& capture_environment() {
  // Never destroyed, like the capture slot it serves: the runtime's threads may still use it while the process
  // exits.
  static const auto* const environment = new video::CaptureEnvironment{
      .desktop = platform::x11_desktop(""),
      .status = std::make_shared<host::CaptureStatus>(),
      .places = platform::default_pipe_places(),
  };
  return *environment;
}

}  // namespace varno::media_api
