#pragma once
// A running join over the call layer: the core's JoinHandle as the viewer's models see it. A core panic is written
// to the debug log; a waiting call then fails as a broken call, a getter answers its empty value.
#include "api_client.h"

#include "viewer/activity_notes.h"
#include "viewer/joining_handle.h"

namespace varno::app {

class CoreJoining final : public JoiningHandle {
 public:
  explicit CoreJoining(JoinHandleImpl handle);

  void requestAccess(const api::PeerInfo& me, JoinDone<bool> done) override;
  void requestUnattended(const api::PeerInfo& me, const QString& secret, const QString& ticket,
                         JoinDone<bool> done) override;
  [[nodiscard]] std::uint32_t lockedSeconds() const override;
  [[nodiscard]] api::PeerInfo sharer() const override;
  [[nodiscard]] QString joinId() const override;
  void stop(JoinDone<void> done) override;

  [[nodiscard]] api::RemoteDisplays displays() const override;
  void setOnScreen(bool on, JoinDone<void> done) override;
  void showDisplay(std::uint32_t display_id, JoinDone<void> done) override;

  void waitUntilEnded(JoinDone<void> done) override;
  [[nodiscard]] api::VideoStats videoStats() const override;
  [[nodiscard]] QString updateOffered() const override;
  void askForUpdate(JoinDone<void> done) override;
  [[nodiscard]] bool clipboardOpen() const override;
  void setPictureSizeOnScreen(std::uint32_t width, std::uint32_t height) override;
  [[nodiscard]] std::optional<api::PictureCopy> pictureCopy(std::uint32_t largest_side) const override;

  void noteActivity() override;
  void sendMouseMove(double x, double y) override;
  void sendMouseButton(api::PointerButton button, bool down, double x, double y) override;
  void sendTouch(api::TouchKind kind, double x, double y) override;
  void sendWheel(int dx, int dy) override;
  void sendKeyboard(std::uint32_t usage, bool down) override;
  void sendKey(api::SystemKey key) override;
  void sendText(const QString& text) override;
  void setKeyboardActive(bool on) override;
  [[nodiscard]] std::unique_ptr<FileLink> files() const override;

 private:
  JoinHandleImpl handle_;
  ActivityNotes activity_;
};

}  // namespace varno::app
