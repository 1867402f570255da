#pragma once
// Stand-ins for the own devices' tests: a watch the test feeds, and devices of one account with their own ids.
#include <deque>
#include <memory>

#include "account/testing/account_test_support.h"
#include "devices/own_device_watch.h"

namespace varno::app::test {

// A watch that hands out the events the test queues and fails once the test says so.
class FakeWatch final : public OwnDeviceWatch {
 public:
  void next(ShareDone<OwnDeviceEvent> done) override {
    waiting = std::move(done);
    feed();
  }
  void decline(const QString& ask_id, ShareDone<void> done) override {
    declined.push_back(ask_id);
    done({});
  }
  void close(std::move_only_function<void()> done) override {
    *closed = true;
    fail(api::ShareFailure::cancelled);
    done();
  }
  void push(OwnDeviceEvent event) {
    events.push_back(std::move(event));
    feed();
  }
  void fail(api::ShareFailure failure) {
    failure_ = failure;
    feed();
  }

  std::vector<QString> declined;
  // Outlives the watch, which the model lets go once closed.
  std::shared_ptr<bool> closed = std::make_shared<bool>(false);

 private:
  void feed() {
    if (!waiting) return;
    if (!events.empty()) {
      auto event = std::move(events.front());
      events.pop_front();
      return std::exchange(waiting, nullptr)(std::move(event));
    }
    if (failure_) std::exchange(waiting, nullptr)(std::unexpected(*failure_));
  }
  std::deque<OwnDeviceEvent> events;
  std::optional<api::ShareFailure> failure_;
  ShareDone<OwnDeviceEvent> waiting;
};

// A device of the account with its own id.
class NamedDevice final : public MemoryDevice {
 public:
  explicit NamedDevice(QString id, QString platform = QStringLiteral("linux"))
      : id_(std::move(id)), platform_(std::move(platform)) {}
  DeviceDetails details() override {
    auto details = MemoryDevice::details();
    details.deviceId = id_;
    details.platform = platform_;
    return details;
  }

 private:
  QString id_;
  QString platform_;
};

}  // namespace varno::app::test
