#pragma once
// The own-device watch over the call layer.
#include "api_client.h"
#include "devices/own_device_watch.h"

namespace varno::app {

class CoreOwnWatch final : public OwnDeviceWatch {
 public:
  explicit CoreOwnWatch(OwnWatchImpl handle) : handle_(std::move(handle)) {}

  void next(ShareDone<OwnDeviceEvent> done) override;
  void decline(const QString& ask_id, ShareDone<void> done) override;
  void close(std::move_only_function<void()> done) override;

 private:
  OwnWatchImpl handle_;
};

}  // namespace varno::app
