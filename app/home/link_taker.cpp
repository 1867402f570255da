#include "home/link_taker.h"

#include <utility>

#include "home/incoming_links.h"
#include "home/remote_asker.h"

namespace varno::app {

LinkTaker::LinkTaker(IncomingLinks& links, RemoteAsker& asker, QObject* parent)
    : QObject(parent), links_(links), asker_(asker) {
  connect(&links_, &IncomingLinks::arrivedLink, this, &LinkTaker::take);
  connect(&links_, &IncomingLinks::refusedLong, this, [this] { emit said(qtTrId("joinTooLong")); });
  // The asker tells when it is free again.
  connect(&asker_, &RemoteAsker::changed, this, &LinkTaker::take);
}

void LinkTaker::start() {
  if (std::exchange(started_, true)) return;
  take();
}

void LinkTaker::startAfterFrame(QQuickWindow* window) {
  if (!window) return start();
  // The frame is swapped on the render thread; the link is taken on this one.
  connect(window, &QQuickWindow::frameSwapped, this, &LinkTaker::start,
          Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
  window->update();
}

void LinkTaker::take() {
  if (!started_ || offered_ || !asker_.idle() || !links_.pending()) return;
  offered_ = links_.take();
  emit changed();
}

void LinkTaker::accept() {
  if (!asker_.idle()) return;
  const auto link = std::exchange(offered_, std::nullopt);
  emit changed();
  if (link) asker_.askTarget(*link);
}

void LinkTaker::decline() {
  if (!std::exchange(offered_, std::nullopt)) return;
  emit changed();
  take();
}

}  // namespace varno::app
