#pragma once
// Join links from outside: the program's command line and later starts of the program, handed over by the main
// program's links channel. Only well-formed join links are kept, in the web site's form; one link waits until the
// home page takes it.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "home/join_text.h"
#include "shell/channels.h"

namespace varno::app {

class IncomingLinks : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(bool pending READ pending NOTIFY arrivedLink)

 public:
  IncomingLinks(LinksChannel* channel, QString join_prefix, QObject* parent = nullptr);

  // Listens for "link", then asks for the link the program was started with. A null channel leaves nothing
  // pending.
  void start();

  // Keeps the text when it is a join link, replacing one not taken yet, and tells the listeners; a text longer
  // than any join link is told of as refused.
  void arrived(const QString& text);

  // The pending link, which is then forgotten (without telling anyone); empty when none.
  Q_INVOKABLE QString take();
  [[nodiscard]] bool pending() const { return pending_.has_value(); }
  [[nodiscard]] const QString& joinPrefix() const { return join_prefix_; }

 signals:
  void arrivedLink();
  void refusedLong();

 private:
  LinksChannel* channel_;
  QString join_prefix_;
  std::optional<QString> pending_;
};

}  // namespace varno::app
