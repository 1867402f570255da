#include "viewer/control_input.h"

#include "viewer/control_rules.h"
#include "viewer/key_usage.h"

namespace varno::app {

void ControlInput::mouse(QPointF local, QSizeF size, int buttons) {
  const auto at = pictureFraction(local, size);
  if (!at) return;
  const MouseStep step = mouseStep(last_buttons_, buttons);
  last_buttons_ = buttons;
  if (step.move) {
    joining_.noteActivity();
    joining_.sendMouseMove(at->x(), at->y());
  }
  for (const ButtonChange& change : step.changes) {
    joining_.noteActivity();
    joining_.sendMouseButton(change.button, change.down, at->x(), at->y());
  }
}

void ControlInput::touch(api::TouchKind kind, QPointF local, QSizeF size) {
  const auto at = pictureFraction(local, size);
  if (!at) return;
  joining_.noteActivity();
  joining_.sendTouch(kind, at->x(), at->y());
}

void ControlInput::wheel(QPoint angle_delta, double scale) {
  const WheelSteps steps = wheelSteps(angle_delta, scale);
  joining_.noteActivity();
  joining_.sendWheel(steps.dx, steps.dy);
}

void ControlInput::key(std::uint32_t x_key_code, bool down) {
  const auto usage = usageOfXKeyCode(x_key_code);
  if (!usage) return;
  joining_.noteActivity();
  joining_.sendKeyboard(*usage, down);
}

void ControlInput::nextLanguage() {
  joining_.noteActivity();
  joining_.sendKey(api::SystemKey::nextLanguage);
}

}  // namespace varno::app
