#pragma once
// One running join of another computer's share, as the viewer's models see it. The program's implementation goes
// through the call layer; a test gives the models a fake. Every waiting call answers on the UI's loop, possibly at
// once, with the value or why it failed.
#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <variant>

#include "api_types.h"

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

  // Tells the core the user is here, so that a session in use is never ended as idle.
  virtual void noteActivity() = 0;
  // Input for the sharer; each is queued in the core and returns at once. Positions are fractions 0..1.
  virtual void sendMouseMove(double x, double y) = 0;
  virtual void sendMouseButton(api::PointerButton button, bool down, double x, double y) = 0;
  virtual void sendTouch(api::TouchKind kind, double x, double y) = 0;
  virtual void sendWheel(int dx, int dy) = 0;
  virtual void sendKeyboard(std::uint32_t usage, bool down) = 0;
};

}  // namespace varno::app
