#pragma once
// Why a call could not be made (not initialised, a disposed handle, arguments that do not fit) or its reply
// not be read. The call machinery turns both into the call's CallLayerPanic.
#include <stdexcept>
#include <string>

namespace varno::app {

class CallSetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ReplyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace varno::app
