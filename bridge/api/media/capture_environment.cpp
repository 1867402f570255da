#include "api/media/capture_environment.h"

namespace varno::media_api {

const video::CaptureEnvironment& capture_environment() {
  static const video::CaptureEnvironment environment{
      .desktop = platform::x11_desktop(""),
      .status = std::make_shared<host::CaptureStatus>(),
      .places = platform::default_pipe_places(),
  };
  return environment;
}

}  // namespace varno::media_api
