#include "shell/home_navigation.h"

#include <algorithm>

namespace varno::app {
namespace {

// Dialogs are declared inside the pages that open them, so the stack's descendants hold every one of them.
bool modalOpen(const QObject& root) {
  const auto objects = root.findChildren<QObject*>();
  return std::any_of(objects.begin(), objects.end(), [](const QObject* object) {
    return object->inherits("QQuickPopup") && object->property("visible").toBool() &&
           object->property("modal").toBool();
  });
}

}  // namespace

void HomeNavigation::setStack(QQuickItem* stack) {
  if (stack_ == stack) return;
  stack_ = stack;
  emit stackChanged();
}

std::optional<bool> HomeNavigation::homeAlone() const {
  if (!stack_) return std::nullopt;
  return stack_->property("depth").toInt() == 1 && !modalOpen(*stack_);
}

}  // namespace varno::app
