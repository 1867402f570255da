#pragma once
// The input layer over the remote picture of a session with control: mouse, touch, wheel and keys become input
// for the sharer, and the core takes this computer's keyboard while the surface has the focus and the program is
// in front. Every key is sent by its physical place and handled here, so no local shortcut sees it; a switch of
// this computer's keyboard language becomes the sharer's next-language key. One combination (`takesKeysBack`)
// stays here: it asks the screen to hand the keyboard to the tools, so nobody is kept in the remote.
#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "viewer/control_input.h"
#include "viewer/viewer_session.h"

namespace varno::app {

class ControlSurface : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(varno::app::ViewerSession* session READ session WRITE setSession NOTIFY sessionChanged)
  Q_PROPERTY(int linesPerNotch READ linesPerNotch WRITE setLinesPerNotch NOTIFY linesPerNotchChanged)
  // Whether the program is the one in front; follows the application's state unless a test sets it.
  Q_PROPERTY(bool inFront READ inFront WRITE setInFront NOTIFY inFrontChanged)

 public:
  explicit ControlSurface(QQuickItem* parent = nullptr);
  ~ControlSurface() override;

  [[nodiscard]] ViewerSession* session() const { return session_; }
  void setSession(ViewerSession* session);
  [[nodiscard]] int linesPerNotch() const { return lines_per_notch_; }
  void setLinesPerNotch(int lines);
  [[nodiscard]] bool inFront() const { return in_front_; }
  void setInFront(bool in_front);
  // The combination pressed elsewhere on the screen gave the surface the keys: the release of its key, which comes
  // here, stays here as it does when the combination is pressed over the surface.
  Q_INVOKABLE void keepReleaseOf(int native_scan_code) { kept_key_ = static_cast<quint32>(native_scan_code); }

 signals:
  void sessionChanged();
  void linesPerNotchChanged();
  void inFrontChanged();
  // The combination that takes the keys back was pressed; the screen moves the focus to its tools.
  void keysWanted();

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hoverMoveEvent(QHoverEvent* event) override;
  void touchEvent(QTouchEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void followKeyboard();
  void languageChangedHere();
  void mouse(QPointF at, Qt::MouseButtons buttons);

  QPointer<ViewerSession> session_;
  std::optional<ControlInput> input_;
  int lines_per_notch_ = 3;
  bool in_front_;
  // Runs from the last time the program came to the front; invalid while it has not come to the front here.
  QElapsedTimer came_to_front_;
  bool keyboard_on_ = false;
  // The key of the combination while it is down, so that its release stays here too.
  std::optional<quint32> kept_key_;
};

}  // namespace varno::app
