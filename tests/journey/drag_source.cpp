// A small window that the files named on its command line can be dragged out of, as from a file manager: a
// press on it starts the drag, which offers the files as a URL list. It writes a line to its standard output at
// each step, so that a journey driving the pointer waits on the drag itself:
//   "ready X Y WIDTH HEIGHT"  the window is shown at that place on the screen
//   "started"                 the drag began
//   "accepted"                the window under the pointer takes the files
//   "dropped" / "ignored"     the drag ended with the files taken, or not
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QUrl>

#include <cstdio>

namespace {

void say(const QString& line) {
  std::printf("%s\n", qPrintable(line));
  std::fflush(stdout);
}

class DragSource final : public QRasterWindow {
 public:
  explicit DragSource(QList<QUrl> files) : files_(std::move(files)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(), size()), QColor(0x2e, 0x7d, 0x32));
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(), size()), Qt::AlignCenter, QStringLiteral("drag me"));
  }

  void exposeEvent(QExposeEvent* event) override {
    QRasterWindow::exposeEvent(event);
    if (!isExposed() || std::exchange(told_ready_, true)) return;
    const QPoint at = mapToGlobal(QPoint());
    say(QStringLiteral("ready %1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(width()).arg(height()));
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    auto* data = new QMimeData;
    data->setUrls(files_);
    // On the heap: the files are read from it after the drop, when the target asks, and Qt deletes it once the
    // target said it has finished.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction action) {
      if (action != Qt::IgnoreAction) say(QStringLiteral("accepted"));
    });
    say(QStringLiteral("started"));
    const Qt::DropAction done = drag->exec(Qt::CopyAction, Qt::CopyAction);
    say(done == Qt::IgnoreAction ? QStringLiteral("ignored") : QStringLiteral("dropped"));
  }

 private:
  QList<QUrl> files_;
  bool told_ready_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QList<QUrl> files;
  for (const QString& path : app.arguments().mid(1)) files.append(QUrl::fromLocalFile(path));
  DragSource window(std::move(files));
  window.setTitle(QStringLiteral("drag source"));
  window.setFlag(Qt::WindowStaysOnTopHint);
  window.setGeometry(20, 20, 160, 100);
  window.show();
  return app.exec();
}
