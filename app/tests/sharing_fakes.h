#pragma once
// Stand-ins for the core's side of sharing: a share whose every waiting call is held until the test answers it,
// a facade that hands those shares out, and a clock the test moves by hand.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "devices/own_device_watch.h"
#include "files/session_files.h"
#include "sharing/quick_share_api.h"
#include "sharing/share_clock.h"
#include "sharing/sharing_handle.h"

namespace varno::test {

using namespace app;

class FakeClock final : public ShareClock {
 public:
  class Alarm final : public ShareAlarm {
   public:
    Alarm(FakeClock& clock, std::function<void()> fire) : clock_(clock), fire_(std::move(fire)) {
      clock_.alarms_.push_back(this);
    }
    ~Alarm() override { std::erase(clock_.alarms_, this); }
    void start(std::chrono::milliseconds delay, bool repeat) override {
      due_ = clock_.now_ + delay;
      period_ = repeat ? delay : std::chrono::milliseconds(0);
      active_ = true;
    }
    void stop() override { active_ = false; }
    [[nodiscard]] bool active() const override { return active_; }

   private:
    friend class FakeClock;
    FakeClock& clock_;
    std::function<void()> fire_;
    WallTime due_{};
    std::chrono::milliseconds period_{0};
    bool active_ = false;
  };

  [[nodiscard]] WallTime now() const override { return now_; }
  [[nodiscard]] std::unique_ptr<ShareAlarm> alarm(std::function<void()> fire) override {
    return std::make_unique<Alarm>(*this, std::move(fire));
  }

  // Moves the time on, firing every alarm that falls due on the way, in the order of their times.
  void advance(std::chrono::milliseconds span) {
    const WallTime until = now_ + span;
    for (;;) {
      Alarm* next = nullptr;
      for (Alarm* a : alarms_)
        if (a->active_ && a->due_ <= until && (!next || a->due_ < next->due_)) next = a;
      if (!next) break;
      now_ = next->due_;
      if (next->period_.count() > 0) {
        next->due_ += next->period_;
      } else {
        next->active_ = false;
      }
      next->fire_();
    }
    now_ = until;
  }

 private:
  WallTime now_ = WallTime(std::chrono::seconds(1'800'000'000));
  std::vector<Alarm*> alarms_;
};

class FakeSharing final : public SharingHandle {
 public:
  explicit FakeSharing(std::optional<WallTime> expiry = std::nullopt) : expiry(expiry) {}

  [[nodiscard]] std::optional<WallTime> expiryTime() const override { return expiry; }
  [[nodiscard]] QString link() const override { return link_text; }
  // As on this platform: no share sheet, the link goes to the clipboard.
  bool sendLink() override {
    ++links_sent;
    QGuiApplication::clipboard()->setText(link_text);
    return false;
  }
  void requestCode(ShareDone<QString> done) override {
    ++code_requests;
    code = std::move(done);
  }
  void waitForRequest(ShareDone<api::PeerInfo> done) override { request = std::move(done); }
  [[nodiscard]] std::optional<QString> requesterStaffName(const QString&) const override { return staff_name; }
  void waitUntilWithdrawn(ShareDone<bool> done) override { withdrawn = std::move(done); }
  void approve(bool control, bool clipboard, ShareDone<api::ConnectionPath> done) override {
    approved_with = {control, clipboard};
    approval = std::move(done);
  }
  void reject(ShareDone<void> done) override { rejection = std::move(done); }
  void waitForFirstFrame(ShareDone<void> done) override { first_frame = std::move(done); }
  void waitUntilEnded(ShareDone<void> done) override { ended = std::move(done); }
  void stop(ShareDone<void> done) override {
    ++stops;
    if (stop_failure) return done(std::unexpected(*stop_failure));
    done({});
  }
  void setClipboard(bool on, ShareDone<bool> done) override {
    clipboard_open = on;
    if (changed) changed(on);
    done(on);
  }
  [[nodiscard]] bool clipboardOpen() const override { return clipboard_open; }
  [[nodiscard]] bool clipboardPossible() const override { return true; }
  [[nodiscard]] bool adminServiceRefuses() const override { return admin_service_refuses; }
  [[nodiscard]] bool adminWindowsReachable() const override { return admin_windows_reachable; }
  void moveToBackground(const QString& text) override { tray_text = text; }
  void setTrayText(const QString& text) override { tray_text = text; }
  void onClipboardChanged(std::function<void(bool)> listener) override { changed = std::move(listener); }
  void onStopRequest(std::function<void()> requested) override { stop_request = std::move(requested); }
  [[nodiscard]] SessionFiles* files() const override { return session_files.get(); }
  [[nodiscard]] bool wantsUnlock() const override { return wants_unlock; }
  [[nodiscard]] std::optional<QString> unlockEntryId() const override { return entry_id; }
  void checkUnlock(const QString& device_id, const QString& token, ShareDone<api::UnlockOutcome> done) override {
    unlock_checked_with = {device_id, token};
    done(unlock_outcome);
  }
  void offerUpdate(const QString& version, ShareDone<void> done) override {
    offered.push_back(version);
    done({});
  }
  void endForUpdate(ShareDone<void> done) override {
    ++ended_for_update;
    done({});
  }
  void nextUpdateOrder(ShareDone<QString> done) override { update_order = std::move(done); }

  bool wants_unlock = false;
  bool admin_windows_reachable = true;
  bool admin_service_refuses = false;
  std::optional<QString> entry_id;
  api::UnlockOutcome unlock_outcome = api::UnlockOutcome::off;
  std::pair<QString, QString> unlock_checked_with;
  std::vector<QString> offered;
  int ended_for_update = 0;
  ShareDone<QString> update_order;
  std::optional<WallTime> expiry;
  QString link_text = QStringLiteral("https://varno.example/j/123456789012#abcdefghijklmnop");
  std::optional<QString> staff_name;
  std::optional<api::ShareFailure> stop_failure;
  bool clipboard_open = false;
  int stops = 0;
  int code_requests = 0;
  int links_sent = 0;
  std::pair<bool, bool> approved_with{};
  QString tray_text;
  ShareDone<QString> code;
  ShareDone<api::PeerInfo> request;
  ShareDone<bool> withdrawn;
  ShareDone<api::ConnectionPath> approval;
  ShareDone<void> rejection;
  ShareDone<void> first_frame;
  ShareDone<void> ended;
  std::function<void(bool)> changed;
  std::function<void()> stop_request;
  std::unique_ptr<SessionFiles> session_files;
};

class FakeQuickShareApi final : public QuickShareApi {
 public:
  void startShare(const api::PeerInfo& me, ShareDone<std::shared_ptr<SharingHandle>> done) override {
    started_as.push_back(QString::fromStdString(me.typed_name));
    starts.push_back(std::move(done));
  }
  // Answers with `ask_share` when the test set one, else fails.
  void startShareForAsk(const api::PeerInfo& me, const QString&, const QString& ask_id,
                        const std::vector<std::uint8_t>&, const std::vector<std::uint8_t>&,
                        ShareDone<std::shared_ptr<SharingHandle>> done) override {
    asked_as.push_back(QString::fromStdString(me.typed_name));
    asks_started.push_back(ask_id);
    if (!ask_share) return done(std::unexpected(api::ShareFailure::unexpected));
    done(std::shared_ptr<SharingHandle>(ask_share));
  }
  void watchOwnDevices(const QString&, ShareDone<std::unique_ptr<OwnDeviceWatch>> done) override {
    done(std::unexpected(api::ShareFailure::unexpected));
  }
  [[nodiscard]] api::PeerInfo thisDevice(const QString& name) const override {
    return {.typed_name = name.toStdString(), .kind = "คอมพิวเตอร์", .os = os, .app_version = "1.0.0",
            .device_name = {}, .photo = {}, .staff_badge = {}};
  }
  [[nodiscard]] QString suggestedName(NameRole) const override { return remembered; }
  void rememberName(NameRole, const QString& name) override { remembered = name; }

  // Answers the oldest start still waiting with a new fake share, and gives that share to the test.
  std::shared_ptr<FakeSharing> answerStart(std::optional<WallTime> expiry = std::nullopt) {
    auto share = std::make_shared<FakeSharing>(expiry);
    auto done = std::move(starts.front());
    starts.pop_front();
    done(share);
    return share;
  }

  QString remembered;
  std::string os = "Linux";
  std::shared_ptr<FakeSharing> ask_share;
  std::vector<QString> asked_as;
  std::vector<QString> asks_started;
  std::vector<QString> started_as;
  std::deque<ShareDone<std::shared_ptr<SharingHandle>>> starts;
};

// A photo as another side sends it: a JPEG of one colour.
inline std::vector<std::uint8_t> photo(QColor colour) {
  QImage picture(96, 96, QImage::Format_RGB32);
  picture.fill(colour);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG");
  return {jpeg.begin(), jpeg.end()};
}

inline api::PeerInfo peer(std::string name, std::string device = {}) {
  return {.typed_name = std::move(name), .kind = "มือถือหรือแท็บเล็ต", .os = "Android", .app_version = "2.1.0",
          .device_name = std::move(device), .photo = {}, .staff_badge = {}};
}

}  // namespace varno::test
