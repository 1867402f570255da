#include "vnc/vnc_session_model.h"

#include <QPointer>

#include "viewer/key_usage.h"
#include "vnc/vnc_texts.h"

namespace varno::app {

VncSessionModel::VncSessionModel(VncTab tab, AlarmMaker alarms, SteadyNow steady, QDateTime startedAt,
                                 QObject* parent)
    : QObject(parent),
      tab_(std::move(tab)),
      keys_(*tab_.connection),
      poll_(alarms([this] { readSize(); })),
      steady_(std::move(steady)),
      rate_from_(steady_()),
      started_at_(std::move(startedAt)),
      size_(tab_.connection->screenSize()),
      remote_name_(tab_.connection->remoteName()),
      waiting_(tab_.connection->waitingForPicture()) {
  poll_->start(vnc_poll);
  tab_.connection->waitUntilEnded([self = QPointer(this)](std::optional<api::VncFailure> failure) {
    if (self) self->endedItself(failure);
  });
}

VncSessionModel::~VncSessionModel() {
  if (ending_) return;
  ending_ = true;
  tab_.connection->setKeyboardActive(false);
  tab_.connection->stop([] {});
}

void VncSessionModel::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  tab_.connection->setOnScreen(shown);
  emit shownChanged();
}

void VncSessionModel::setShowInfo(bool on) {
  if (on == show_info_) return;
  show_info_ = on;
  emit showInfoChanged();
}

void VncSessionModel::readSize() {
  if (!shown_ || ending_) return;
  const QSize size = tab_.connection->screenSize();
  const bool waiting = tab_.connection->waitingForPicture();
  const QString remote = tab_.connection->remoteName();
  if (size != size_ || waiting != waiting_ || remote != remote_name_) {
    size_ = size;
    waiting_ = waiting;
    remote_name_ = remote;
    emit pictureChanged();
  }
  readRate();
}

void VncSessionModel::readRate() {
  if (!show_info_) return;
  const std::uint32_t shown = tab_.connection->updatesShown();
  const auto now = steady_();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - rate_from_);
  rate_from_ = now;
  const int rate = picturesPerSecond(shown, last_shown_, elapsed);
  last_shown_ = shown;
  if (rate == rate_) return;
  rate_ = rate;
  emit rateChanged();
}

void VncSessionModel::pointer(double x, double y, double width, double height, int buttons, bool mouse, bool down) {
  if (width <= 0 || height <= 0 || ending_) return;
  tab_.connection->sendPointer(vncButtons(Qt::MouseButtons::fromInt(buttons), mouse, down), heldToPicture(x, width),
                               heldToPicture(y, height));
}

void VncSessionModel::wheel(double dy) {
  if (const std::int32_t steps = wheelSteps(dy); steps != 0 && !ending_) tab_.connection->sendWheel(steps);
}

void VncSessionModel::key(int nativeScanCode, bool down, const QString& text) {
  const auto usage = usageOfXKeyCode(static_cast<std::uint32_t>(nativeScanCode));
  if (!usage || ending_) return;
  std::optional<QString> typed;
  if (!text.isEmpty() && text.at(0).isPrint()) typed = text;
  keys_.press(*usage, down, typed);
}

void VncSessionModel::focusChanged(bool focused) {
  if (ending_) return;
  if (!focused) keys_.releaseAll();
  tab_.connection->setKeyboardActive(focused);
}

void VncSessionModel::end() {
  if (ending_) return;
  ending_ = true;
  poll_->stop();
  tab_.connection->setKeyboardActive(false);
  tab_.connection->stop([self = QPointer(this)] {
    if (self) emit self->closed();
  });
}

void VncSessionModel::endedItself(std::optional<api::VncFailure> failure) {
  if (ending_) return;
  ending_ = true;
  poll_->stop();
  emit endedByItself(vncFailureText(failure.value_or(api::VncFailure::network)), shown_);
  emit closed();
}

}  // namespace varno::app
