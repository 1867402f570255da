#include "viewer/notes_activity.h"

#include <QMouseEvent>
#include <QQuickWindow>

#include <algorithm>

namespace varno::app {
namespace {

// The pointer events that tell the user is here; a release ends what a press began and adds nothing.
bool notesActivity(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::NativeGesture:
      return true;
    default:
      return false;
  }
}

}  // namespace

NotesActivity::NotesActivity(QQuickItem* parent) : QQuickItem(parent) {}

NotesActivity::~NotesActivity() { listenTo(nullptr); }

void NotesActivity::setSession(ViewerSession* session) {
  if (session == session_) return;
  session_ = session;
  emit sessionChanged();
}

void NotesActivity::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemSceneChange) listenTo(value.window);
}

// The window sees every event before it reaches an item, so nothing under this one can keep it from listening.
void NotesActivity::listenTo(QQuickWindow* window) {
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  if (window_) window_->installEventFilter(this);
}

bool NotesActivity::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || !session_ || !notesActivity(event->type()) || !isVisible()) return false;
  const auto* pointer = static_cast<QPointerEvent*>(event);
  const bool over = std::ranges::any_of(pointer->points(), [this](const QEventPoint& point) {
    return contains(mapFromScene(point.scenePosition()));
  });
  if (over) session_->joining().noteActivity();
  return false;
}

}  // namespace varno::app
