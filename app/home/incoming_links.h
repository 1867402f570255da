#pragma once
// Join links from outside: the program's command line and later starts of the program, handed over by the main
// program's links channel. Only well-formed join links are kept, in the web site's form; one link waits until the
// home page takes it.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "shell/channels.h"

namespace varno::app {

// The join link of a text in the web form (prefix, code, "#", secret), or none. `join_prefix` is the web site's
// address followed by "/j/"; texts may also use the "varno://j/" form.
[[nodiscard]] std::optional<QString> share_link_from(const QString& text, const QString& join_prefix);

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

  // Keeps the text when it is a join link, replacing one not taken yet, and tells the listeners.
  void arrived(const QString& text);

  // The pending link, which is then forgotten (without telling anyone); empty when none.
  Q_INVOKABLE QString take();
  [[nodiscard]] bool pending() const { return pending_.has_value(); }

 signals:
  void arrivedLink();

 private:
  LinksChannel* channel_;
  QString join_prefix_;
  std::optional<QString> pending_;
};

}  // namespace varno::app
