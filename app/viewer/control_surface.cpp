#include "viewer/control_surface.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include "common/texts/device_language.h"
#include "viewer/control_rules.h"

namespace varno::app {

ControlSurface::ControlSurface(QQuickItem* parent)
    : QQuickItem(parent), in_front_(QGuiApplication::applicationState() == Qt::ApplicationActive) {
  setAcceptedMouseButtons(Qt::AllButtons);
  setAcceptHoverEvents(true);
  setAcceptTouchEvents(true);
  setFlag(ItemIsFocusScope, false);
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) { setInFront(state == Qt::ApplicationActive); });
  connect(&DeviceLanguage::instance(), &DeviceLanguage::changes, this, &ControlSurface::languageChangedHere);
}

ControlSurface::~ControlSurface() {
  if (session_ && keyboard_on_) session_->setKeyboardActive(false);
}

void ControlSurface::setSession(ViewerSession* session) {
  if (session == session_) return;
  if (session_ && keyboard_on_) session_->setKeyboardActive(false);
  keyboard_on_ = false;
  session_ = session;
  input_.reset();
  if (session_ && session_->control()) input_.emplace(session_->joining());
  followKeyboard();
  emit sessionChanged();
}

void ControlSurface::setLinesPerNotch(int lines) {
  if (lines == lines_per_notch_) return;
  lines_per_notch_ = lines;
  emit linesPerNotchChanged();
}

void ControlSurface::setInFront(bool in_front) {
  if (in_front == in_front_) return;
  in_front_ = in_front;
  if (in_front_) came_to_front_.start();
  followKeyboard();
  emit inFrontChanged();
}

// The keyboard is taken exactly while the surface has the focus and the program is in front.
void ControlSurface::followKeyboard() {
  const bool on = input_ && in_front_ && hasActiveFocus();
  if (on == keyboard_on_) return;
  keyboard_on_ = on;
  session_->setKeyboardActive(on);
}

void ControlSurface::languageChangedHere() {
  if (!input_) return;
  const auto since_front = came_to_front_.isValid()
                               ? std::optional(std::chrono::microseconds(came_to_front_.nsecsElapsed() / 1000))
                               : std::nullopt;
  if (forwardsLanguage(session_->sharerHasKeyboard(), in_front_, hasActiveFocus(), since_front))
    input_->nextLanguage();
}

void ControlSurface::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemActiveFocusHasChanged) followKeyboard();
}

// Every key reaches the sharer while the surface has the keyboard: taking the shortcut check keeps the window's
// shortcuts (Alt+Left and Back go home) from firing on keys typed into the remote.
bool ControlSurface::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && input_) {
    event->accept();
    return true;
  }
  return QQuickItem::event(event);
}

void ControlSurface::mouse(QPointF at, Qt::MouseButtons buttons) {
  if (input_) input_->mouse(at, size(), static_cast<int>(buttons.toInt()));
}

void ControlSurface::mousePressEvent(QMouseEvent* event) {
  forceActiveFocus(Qt::MouseFocusReason);
  mouse(event->position(), event->buttons());
  event->accept();
}

void ControlSurface::mouseMoveEvent(QMouseEvent* event) {
  mouse(event->position(), event->buttons());
  event->accept();
}

void ControlSurface::mouseReleaseEvent(QMouseEvent* event) {
  mouse(event->position(), event->buttons());
  event->accept();
}

void ControlSurface::hoverMoveEvent(QHoverEvent* event) {
  mouse(event->position(), Qt::NoButton);
  event->accept();
}

void ControlSurface::touchEvent(QTouchEvent* event) {
  if (event->isBeginEvent()) forceActiveFocus(Qt::MouseFocusReason);
  for (const QEventPoint& point : event->points()) {
    const auto kind = event->type() == QEvent::TouchCancel ? std::optional(api::TouchKind::cancel)
                                                            : touchKindOf(point.state());
    if (kind && input_) input_->touch(*kind, point.position(), size());
  }
  event->accept();
}

void ControlSurface::wheelEvent(QWheelEvent* event) {
  if (input_) {
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    input_->wheel(event->angleDelta(), wheelScale(session_->sharerOs() == "macOS", ratio, lines_per_notch_));
  }
  event->accept();
}

// The modifiers of the combination have reached the sharer by the time its last key comes; they do nothing
// there alone, and the sharer hears them let go when the keyboard leaves the surface.
void ControlSurface::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (input_ && takesKeysBack(event->key(), event->modifiers())) {
    kept_key_ = event->nativeScanCode();
    emit keysWanted();
    return;
  }
  // A key kept for its release that is pressed again is the remote's as every other key.
  if (kept_key_ == event->nativeScanCode()) kept_key_.reset();
  if (input_) input_->key(event->nativeScanCode(), true);
}

void ControlSurface::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
  if (kept_key_ == event->nativeScanCode()) {
    kept_key_.reset();
    return;
  }
  if (input_) input_->key(event->nativeScanCode(), false);
}

}  // namespace varno::app
