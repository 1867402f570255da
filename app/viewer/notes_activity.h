#pragma once
// Notes the viewer's activity for a session from every pointer event over the item: presses, moves and hovers,
// wheel turns, touches and two-finger pans and zooms, with control or viewing only. It only listens: every event
// goes on to whatever lies under the pointer, the picture, the tools or the file cards.
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "viewer/viewer_session.h"

namespace varno::app {

class NotesActivity : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(varno::app::ViewerSession* session READ session WRITE setSession NOTIFY sessionChanged)

 public:
  explicit NotesActivity(QQuickItem* parent = nullptr);
  ~NotesActivity() override;

  [[nodiscard]] ViewerSession* session() const { return session_; }
  void setSession(ViewerSession* session);

 signals:
  void sessionChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void listenTo(QQuickWindow* window);

  QPointer<ViewerSession> session_;
  QPointer<QQuickWindow> window_;
};

}  // namespace varno::app
