#pragma once
// The control surface's input, turned into calls on the join: it remembers the mouse buttons of the last mouse
// event and notes the user's activity before every call it sends.
#include <QPoint>
#include <QPointF>
#include <QSizeF>

#include <cstdint>

#include "viewer/joining_handle.h"

namespace varno::app {

class ControlInput {
 public:
  // The join outlives this input.
  explicit ControlInput(JoiningHandle& joining) : joining_(joining) {}

  // A mouse event at `local` over a picture laid out at `size`, with Qt's button bits; a hover is one too.
  void mouse(QPointF local, QSizeF size, int buttons);
  // A finger, pen or other pointer that is not a mouse.
  void touch(api::TouchKind kind, QPointF local, QSizeF size);
  void wheel(QPoint angle_delta, double scale);
  // A key by its X key code; a key-repeat is a press. Keys outside the usage tables send nothing.
  void key(std::uint32_t x_key_code, bool down);
  // The sharer's next-language key, for a switch of this computer's keyboard language.
  void nextLanguage();

 private:
  JoiningHandle& joining_;
  int last_buttons_ = 0;
};

}  // namespace varno::app
