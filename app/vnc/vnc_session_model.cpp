#include "vnc/vnc_session_model.h"

#include <QPointer>
#include <QQmlEngine>

#include <utility>

#include "common/texts/language_news.h"
#include "viewer/key_usage.h"
#include "vnc/vnc_texts.h"
#include "vnc/vnc_tools.h"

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
  QQmlEngine::setObjectOwnership(&tools_, QQmlEngine::CppOwnership);
  // The tools' labels are texts of the language in force.
  connect(&LanguageNews::instance(), &LanguageNews::changed, this, &VncSessionModel::refreshTools);
  refreshTools();
  (void)poll_->start(vnc_poll);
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
  // A session that goes behind closes its special keys; it comes back without them.
  if (!shown) closeKeyboard();
  emit shownChanged();
}

void VncSessionModel::place(bool full_screen, int open_tabs) {
  full_screen_ = full_screen;
  open_tabs_ = open_tabs;
  refreshTools();
}

void VncSessionModel::refreshTools() { tools_.set(vncTools(full_screen_, open_tabs_)); }

void VncSessionModel::use(const QString& key) {
  if (ending_) return;
  if (key == tool_keys::switcher) return emit switcherWanted();
  if (key == vnc_tool_keys::language) return tab_.connection->nextLanguage();
  if (key == vnc_tool_keys::info) return setShowInfo(!show_info_);
  if (key != vnc_tool_keys::keys) return;
  if (keyboard_) return closeKeyboard();
  keyboard_ = std::make_unique<KeyboardPanel>(*this, tab_.device.isMac, false, true);
  QQmlEngine::setObjectOwnership(keyboard_.get(), QQmlEngine::CppOwnership);
  connect(keyboard_.get(), &KeyboardPanel::closeRequested, this, &VncSessionModel::closeKeyboard,
          Qt::QueuedConnection);
  connect(keyboard_.get(), &KeyboardPanel::nextLanguageRequested, this, [this] { tab_.connection->nextLanguage(); });
  emit keyboardChanged();
}

void VncSessionModel::closeKeyboard() {
  if (!keyboard_) return;
  // The panel lets go of its held keys as it goes; QML drops its reference first.
  std::unique_ptr<KeyboardPanel> closing = std::move(keyboard_);
  emit keyboardChanged();
}

void VncSessionModel::sendKeyboard(std::uint32_t usage, bool down) {
  if (!ending_) tab_.connection->sendKeyboard(usage, down);
}

void VncSessionModel::sendText(const QString& text) {
  if (!ending_) tab_.connection->sendText(text);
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
  if (std::exchange(kept_release_, std::nullopt) == nativeScanCode && !down) return;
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
