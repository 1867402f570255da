#pragma once
// A join for the viewer's model tests: it writes every call into one list of lines and keeps the answers of the
// waiting calls until the test gives them.
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>
#include <utility>

#include "viewer/joining_handle.h"

namespace varno::app {

class FakeJoiningHandle final : public JoiningHandle {
 public:
  QStringList calls;
  // The largest sides picture copies were asked for.
  mutable std::vector<std::uint32_t> copies;
  std::uint32_t locked_seconds = 0;
  api::PeerInfo sharer_info{.typed_name = "Ann", .kind = "thisDevice", .os = "Windows", .device_name = "desk"};
  std::optional<JoinDone<bool>> request;
  std::optional<JoinDone<void>> stopping;
  api::RemoteDisplays remote_displays;
  api::VideoStats stats;
  QString update_offered;
  std::optional<JoinDone<void>> update_asked;
  bool clipboard_open = false;
  // The last picture; its copies are not shrunk.
  std::optional<api::PictureCopy> picture;
  std::optional<JoinDone<void>> ending;
  // Answers of setOnScreen, oldest first.
  std::vector<JoinDone<void>> on_screen;

  void requestAccess(const api::PeerInfo& me, JoinDone<bool> done) override {
    const std::string badge = me.staff_badge.empty() ? "" : " badge " + me.staff_badge;
    calls << "request " + QString::fromStdString(me.typed_name + badge);
    request = std::move(done);
  }
  void requestUnattended(const api::PeerInfo& me, const QString& secret, const QString& ticket,
                         JoinDone<bool> done) override {
    calls << "unattended " + QString::fromStdString(me.typed_name) + " " + secret + " " + ticket;
    request = std::move(done);
  }
  [[nodiscard]] std::uint32_t lockedSeconds() const override { return locked_seconds; }
  [[nodiscard]] api::PeerInfo sharer() const override { return sharer_info; }
  [[nodiscard]] QString joinId() const override { return "join-1"; }
  void stop(JoinDone<void> done) override {
    calls << "stop";
    stopping = std::move(done);
  }

  [[nodiscard]] api::RemoteDisplays displays() const override { return remote_displays; }
  void setOnScreen(bool on, JoinDone<void> done) override {
    calls << (on ? "on screen" : "off screen");
    on_screen.push_back(std::move(done));
  }
  void showDisplay(std::uint32_t display_id, JoinDone<void> done) override {
    calls << QString("show display %1").arg(display_id);
    done({});
  }

  void waitUntilEnded(JoinDone<void> done) override { ending = std::move(done); }
  [[nodiscard]] api::VideoStats videoStats() const override { return stats; }
  [[nodiscard]] QString updateOffered() const override { return update_offered; }
  void askForUpdate(JoinDone<void> done) override {
    calls << "ask for update";
    update_asked = std::move(done);
  }
  [[nodiscard]] bool clipboardOpen() const override { return clipboard_open; }
  void setPictureSizeOnScreen(std::uint32_t width, std::uint32_t height) override {
    calls << QString("picture size %1x%2").arg(width).arg(height);
  }
  [[nodiscard]] std::optional<api::PictureCopy> pictureCopy(std::uint32_t largest_side) const override {
    copies.push_back(largest_side);
    return picture;
  }

  void noteActivity() override { calls << "activity"; }
  void sendMouseMove(double x, double y) override { calls << QString("move %1 %2").arg(x).arg(y); }
  void sendMouseButton(api::PointerButton button, bool down, double x, double y) override {
    calls << QString("button %1 %2 %3 %4")
                 .arg(QString::fromStdString(std::string(api::to_string(button))))
                 .arg(down ? "down" : "up")
                 .arg(x)
                 .arg(y);
  }
  void sendTouch(api::TouchKind kind, double x, double y) override {
    calls << QString("touch %1 %2 %3").arg(QString::fromStdString(std::string(api::to_string(kind)))).arg(x).arg(y);
  }
  void sendWheel(int dx, int dy) override { calls << QString("wheel %1 %2").arg(dx).arg(dy); }
  void sendKeyboard(std::uint32_t usage, bool down) override {
    calls << QString("key 0x%1 %2").arg(usage, 0, 16).arg(down ? "down" : "up");
  }

  void sendKey(api::SystemKey key) override {
    calls << "system key " + QString::fromStdString(std::string(api::to_string(key)));
  }
  void sendText(const QString& text) override { calls << "text " + text; }
  void setKeyboardActive(bool on) override { calls << (on ? "keyboard on" : "keyboard off"); }
  // Each session's file transfer, made by the test; none without.
  std::function<std::unique_ptr<FileLink>()> file_link;
  std::unique_ptr<FileLink> files() const override { return file_link ? file_link() : nullptr; }

  // The calls so far, forgotten.
  QStringList take() { return std::exchange(calls, {}); }
};

}  // namespace varno::app
