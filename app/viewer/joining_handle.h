#pragma once
// One running join of another computer's share, as the viewer's models see it. The program's implementation goes
// through the call layer; a test gives the models a fake. Every waiting call answers on the UI's loop, possibly at
// once, with the value or why it failed.
#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "api_types.h"
#include "files/file_link.h"

namespace varno::app {

// A call the core could not answer at all (its panic); the core's text is for the debug log only.
struct BrokenCall {
  QString text;
};
// The sharer's side refused or ended (a ShareFailure), or the call broke.
using JoinFailure = std::variant<api::ShareFailure, BrokenCall>;

template <class T>
using JoinOutcome = std::expected<T, JoinFailure>;
template <class T>
using JoinDone = std::move_only_function<void(JoinOutcome<T>)>;

class JoiningHandle {
 public:
  virtual ~JoiningHandle() = default;

  // Asks the sharer for access; true when it granted control, false for viewing only.
  virtual void requestAccess(const api::PeerInfo& me, JoinDone<bool> done) = 0;
  // Enters without approval with the device's password and the ticket the account service gave for it.
  virtual void requestUnattended(const api::PeerInfo& me, const QString& secret, const QString& ticket,
                                 JoinDone<bool> done) = 0;
  // How long the sharer keeps this viewer out after too many wrong passwords.
  [[nodiscard]] virtual std::uint32_t lockedSeconds() const = 0;
  [[nodiscard]] virtual api::PeerInfo sharer() const = 0;
  // The join's id, which a staff badge is made for.
  [[nodiscard]] virtual QString joinId() const = 0;
  // Ends the join; a request still waiting is withdrawn at the sharer.
  virtual void stop(JoinDone<void> done) = 0;

  // The sharer's displays and the one shown, as last reported.
  [[nodiscard]] virtual api::RemoteDisplays displays() const = 0;
  // Whether this session's picture is on screen; the sharer pauses the video of one that is not.
  virtual void setOnScreen(bool on, JoinDone<void> done) = 0;
  // Asks the sharer to show another of its displays.
  virtual void showDisplay(std::uint32_t display_id, JoinDone<void> done) = 0;

  // Completes when the session ends: normally when the sharer left, else with why it ended.
  virtual void waitUntilEnded(JoinDone<void> done) = 0;
  // What the core last counted of the picture and the link; read every 250 ms by the viewing screen.
  [[nodiscard]] virtual api::VideoStats videoStats() const = 0;
  // The version the sharer offers to install here, empty for none.
  [[nodiscard]] virtual QString updateOffered() const = 0;
  // Orders the sharer to install the version it offers now; nothing is sent while it offers none.
  virtual void askForUpdate(JoinDone<void> done) = 0;
  // Whether the sharer shares its clipboard with this viewer.
  [[nodiscard]] virtual bool clipboardOpen() const = 0;
  // The size the picture is shown at in physical pixels, so that no larger pictures come; 0 by 0 for unshrunk.
  virtual void setPictureSizeOnScreen(std::uint32_t width, std::uint32_t height) = 0;
  // A small copy of the current picture whose longer side is at most `largest_side`; none before the first.
  [[nodiscard]] virtual std::optional<api::PictureCopy> pictureCopy(std::uint32_t largest_side) const = 0;

  // Tells the core the user is here, so that a session in use is never ended as idle.
  virtual void noteActivity() = 0;
  // Input for the sharer; each is queued in the core and returns at once. Positions are fractions 0..1.
  virtual void sendMouseMove(double x, double y) = 0;
  virtual void sendMouseButton(api::PointerButton button, bool down, double x, double y) = 0;
  virtual void sendTouch(api::TouchKind kind, double x, double y) = 0;
  virtual void sendWheel(int dx, int dy) = 0;
  virtual void sendKeyboard(std::uint32_t usage, bool down) = 0;
  virtual void sendKey(api::SystemKey key) = 0;
  virtual void sendText(const QString& text) = 0;
  // Takes this computer's keyboard while the viewer has the focus, so that system keys reach the sharer too;
  // switching it off releases the keys held.
  virtual void setKeyboardActive(bool on) = 0;
  // The session's file transfer, or none when the session has none.
  [[nodiscard]] virtual std::unique_ptr<FileLink> files() const = 0;
};

}  // namespace varno::app
