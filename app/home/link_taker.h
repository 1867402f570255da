#pragma once
// Join links from outside, offered to the user one at a time. A link is never joined by itself: joining sends this
// side's name, device and photo to whoever made the link, so the home page shows where it leads and asks only
// after the user's yes. No link is offered while an ask runs or waits for a sign-in, a name or a password; another
// link waits until the offered one is answered. Nothing is taken before the home page is drawn: the link the
// program was started with arrives long before there is a page to offer it on.
#include <QObject>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace varno::app {

class IncomingLinks;
class RemoteAsker;

class LinkTaker : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(QString offeredLink READ offeredLink NOTIFY changed)

 public:
  // The links and the asker outlive the taker.
  LinkTaker(IncomingLinks& links, RemoteAsker& asker, QObject* parent = nullptr);

  // Takes links from now on, the one waiting since the start first.
  void start();
  // Starts once `window` has drawn its next frame (at once without a window); the home page calls it when made.
  Q_INVOKABLE void startAfterFrame(QQuickWindow* window);

  // The user's answer to the offered link: yes asks for it.
  Q_INVOKABLE void accept();
  Q_INVOKABLE void decline();

  [[nodiscard]] QString offeredLink() const { return offered_.value_or(QString()); }

 signals:
  void changed();
  // A text for the notice bar.
  void said(const QString& text);

 private:
  void take();

  IncomingLinks& links_;
  RemoteAsker& asker_;
  std::optional<QString> offered_;
  bool started_ = false;
};

}  // namespace varno::app
