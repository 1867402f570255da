#pragma once
// A VNC core that the tests answer by hand: connect attempts wait until the test finishes them, and each
// connection records what the screens sent it.
#include <deque>
#include <map>
#include <vector>

#include "common/services/repeating_alarm.h"
#include "vnc/vnc_api.h"

namespace varno::test {

using namespace app;

class FakeVncConnection : public VncConnection {
 public:
  QSize screenSize() override { return size; }
  bool waitingForPicture() override { return waiting; }
  std::uint32_t updatesShown() override { return updates; }
  QString remoteName() override { return remote_name; }
  void setOnScreen(bool on) override { on_screen = on; }
  std::optional<api::PictureCopy> pictureCopy(std::uint32_t largest_side) override {
    copies_asked.push_back(largest_side);
    return picture;
  }
  void setKeyboardActive(bool on) override { keyboard_active = on; }
  void releaseKeys() override { ++released; }
  void nextLanguage() override { ++languages; }
  void sendKeyboard(std::uint32_t usage, bool down) override { keys.push_back({usage, down}); }
  void sendKeyboardTyped(std::uint32_t usage, bool down, const std::optional<QString>&) override {
    keys.push_back({usage, down});
  }
  void sendText(const QString&) override {}
  void sendPointer(std::uint8_t buttons, float x, float y) override { pointers.push_back({buttons, x, y}); }
  void sendWheel(std::int32_t steps) override { wheels.push_back(steps); }
  void waitUntilEnded(std::move_only_function<void(std::optional<api::VncFailure>)> done) override {
    ended = std::move(done);
  }
  void stop(std::move_only_function<void()> done) override {
    ++stops;
    done();
  }

  struct Key {
    std::uint32_t usage;
    bool down;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Pointer {
    std::uint8_t buttons;
    float x;
    float y;
  };
  QSize size{1280, 800};
  // The name the server gives its desktop.
  QString remote_name = QStringLiteral("office");
  bool waiting = true;
  std::uint32_t updates = 0;
  bool on_screen = false;
  std::optional<api::PictureCopy> picture;
  std::vector<std::uint32_t> copies_asked;
  bool keyboard_active = false;
  int released = 0;
  int languages = 0;
  int stops = 0;
  std::vector<Key> keys;
  std::vector<Pointer> pointers;
  std::vector<std::int32_t> wheels;
  std::move_only_function<void(std::optional<api::VncFailure>)> ended;
};

class FakeVncApi : public VncApi {
 public:
  struct Attempt {
    VncDevice device;
    QString password;
    std::optional<QString> user;
    std::move_only_function<void(VncConnected)> done;
  };

  void connect(const VncDevice& device, const QString& password, const std::optional<QString>& user,
               std::move_only_function<void(VncConnected)> done) override {
    attempts.push_back({device, password, user, std::move(done)});
  }
  api::VncAddressCheck checkAddress(const QString&) override { return check; }
  bool canRememberPasswords() override { return true; }
  void savedPassword(const QString& key, std::move_only_function<void(std::optional<QString>)> done) override {
    const auto it = saved.find(key);
    done(it == saved.end() ? std::nullopt : std::optional(it->second));
  }
  void rememberPassword(const QString& key, const QString& password, std::move_only_function<void()> done) override {
    saved[key] = password;
    done();
  }
  void forgetPassword(const QString& key, std::move_only_function<void()> done) override {
    forgotten.push_back(key);
    saved.erase(key);
    done();
  }

  api::VncAddressCheck check = api::VncAddressCheck::allowed;
  std::deque<Attempt> attempts;
  std::map<QString, QString> saved;
  std::vector<QString> forgotten;
};

// Alarms the test fires by hand; each remembers its period.
class HandAlarms {
 public:
  struct Alarm : RepeatingAlarm {
    Alarm(HandAlarms& owner, std::function<void()> fire) : owner_(owner), fire(std::move(fire)) {
      owner_.alarms.push_back(this);
    }
    ~Alarm() override { std::erase(owner_.alarms, this); }
    void run(std::chrono::milliseconds every) override {
      period = every;
      running = true;
    }
    void stop() override { running = false; }
    [[nodiscard]] bool active() const override { return running; }
    HandAlarms& owner_;
    std::function<void()> fire;
    std::chrono::milliseconds period{0};
    bool running = false;
  };

  AlarmMaker maker() {
    return [this](std::function<void()> fire) { return std::make_unique<Alarm>(*this, std::move(fire)); };
  }
  // Fires every running alarm once.
  void fireAll() {
    for (Alarm* alarm : std::vector<Alarm*>(alarms))
      if (alarm->running) alarm->fire();
  }

  std::vector<Alarm*> alarms;
};

}  // namespace varno::test
