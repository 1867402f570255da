#include "viewer/core_joining.h"

#include <QDebug>

#include "files/core_file_link.h"

#include <string>
#include <utility>

namespace varno::app {
namespace {

void notePanic(const CallLayerPanic& panic) { qWarning().noquote() << "call layer panic:" << QString::fromStdString(panic.text); }

// The call layer's completion for a join caller: a panic becomes a broken call.
template <class T>
Done<T, api::ShareFailure> forwardJoin(JoinDone<T> done) {
  return [done = std::move(done)](Outcome<T, api::ShareFailure> outcome) mutable {
    if (outcome) {
      if constexpr (std::is_void_v<T>)
        done({});
      else
        done(std::move(*outcome));
      return;
    }
    if (const auto* failure = std::get_if<api::ShareFailure>(&outcome.error()))
      return done(std::unexpected(JoinFailure(*failure)));
    const auto& panic = std::get<CallLayerPanic>(outcome.error());
    notePanic(panic);
    done(std::unexpected(JoinFailure(BrokenCall{QString::fromStdString(panic.text)})));
  };
}

template <class T>
T valueOr(Outcome<T, NoFailure> outcome, T fallback) {
  if (outcome) return std::move(*outcome);
  notePanic(outcome.error());
  return fallback;
}

void sent(Outcome<void, NoFailure> outcome) {
  if (!outcome) notePanic(outcome.error());
}

}  // namespace

CoreJoining::CoreJoining(JoinHandleImpl handle)
    : handle_(std::move(handle)), activity_([this] { sent(handle_.noteActivity()); }) {}

void CoreJoining::requestAccess(const api::PeerInfo& me, JoinDone<bool> done) {
  handle_.requestAccess(me, forwardJoin(std::move(done)));
}

void CoreJoining::requestUnattended(const api::PeerInfo& me, const QString& secret, const QString& ticket,
                                    JoinDone<bool> done) {
  handle_.requestUnattended(me, ticket.toStdString(), secret.toStdString(), forwardJoin(std::move(done)));
}

std::uint32_t CoreJoining::lockedSeconds() const { return valueOr(handle_.lockedSeconds(), std::uint32_t{0}); }

api::PeerInfo CoreJoining::sharer() const { return valueOr(handle_.sharer(), api::PeerInfo{}); }

QString CoreJoining::joinId() const { return QString::fromStdString(valueOr(handle_.joinId(), std::string())); }

void CoreJoining::stop(JoinDone<void> done) { handle_.stop(forwardJoin(std::move(done))); }

api::RemoteDisplays CoreJoining::displays() const { return valueOr(handle_.displays(), api::RemoteDisplays{}); }

void CoreJoining::setOnScreen(bool on, JoinDone<void> done) { handle_.setOnScreen(on, forwardJoin(std::move(done))); }

void CoreJoining::showDisplay(std::uint32_t display_id, JoinDone<void> done) {
  handle_.showDisplay(display_id, forwardJoin(std::move(done)));
}

void CoreJoining::waitUntilEnded(JoinDone<void> done) { handle_.waitUntilEnded(forwardJoin(std::move(done))); }

void CoreJoining::askForUpdate(JoinDone<void> done) { handle_.askForUpdate(forwardJoin(std::move(done))); }

api::VideoStats CoreJoining::videoStats() const { return valueOr(handle_.videoStats(), api::VideoStats{}); }

QString CoreJoining::updateOffered() const {
  return QString::fromStdString(valueOr(handle_.updateOffered(), std::string()));
}

bool CoreJoining::clipboardOpen() const { return valueOr(handle_.clipboardOpen(), false); }

void CoreJoining::setPictureSizeOnScreen(std::uint32_t width, std::uint32_t height) {
  sent(handle_.setPictureSizeOnScreen(width, height));
}

std::optional<api::PictureCopy> CoreJoining::pictureCopy(std::uint32_t largest_side) const {
  return valueOr(handle_.pictureCopy(largest_side), std::optional<api::PictureCopy>{});
}

void CoreJoining::noteActivity() { activity_.note(); }

void CoreJoining::sendMouseMove(double x, double y) {
  sent(handle_.sendMouseMove(static_cast<float>(x), static_cast<float>(y)));
}

void CoreJoining::sendMouseButton(api::PointerButton button, bool down, double x, double y) {
  sent(handle_.sendMouseButton(button, down, static_cast<float>(x), static_cast<float>(y)));
}

void CoreJoining::sendTouch(api::TouchKind kind, double x, double y) {
  sent(handle_.sendTouch(kind, static_cast<float>(x), static_cast<float>(y)));
}

void CoreJoining::sendWheel(int dx, int dy) { sent(handle_.sendWheel(dx, dy)); }

void CoreJoining::sendKeyboard(std::uint32_t usage, bool down) { sent(handle_.sendKeyboard(usage, down)); }

void CoreJoining::sendKey(api::SystemKey key) { sent(handle_.sendKey(key)); }

void CoreJoining::sendText(const QString& text) { sent(handle_.sendText(text.toStdString())); }

void CoreJoining::setKeyboardActive(bool on) { sent(handle_.setKeyboardActive(on)); }

std::unique_ptr<FileLink> CoreJoining::files() const {
  std::optional<FileHandleImpl> handle = valueOr<std::optional<FileHandleImpl>>(handle_.files(), std::nullopt);
  if (!handle) return nullptr;
  return std::make_unique<CoreFileLink>(std::move(*handle));
}

}  // namespace varno::app
