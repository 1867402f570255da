#include "shell/qt_post_hook.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

namespace varno::app {

PostHook qt_post_hook() {
  return [](std::move_only_function<void()> task) {
    QCoreApplication* loop = QCoreApplication::instance();
    if (!loop) return;  // the program is ending: nobody waits for the reply any more
    // Qt copies the functor it is given; the task itself can only be moved.
    auto shared = std::make_shared<std::move_only_function<void()>>(std::move(task));
    QMetaObject::invokeMethod(loop, [shared] { (*shared)(); }, Qt::QueuedConnection);
  };
}

}  // namespace varno::app
