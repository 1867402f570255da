#include "sharing_tray.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusInterface>

namespace varno::runner {

namespace {

// Qt shows the icon through a StatusNotifierItem host when the session bus has one, and through the XEmbed tray
// otherwise; it asks once per process, as here. The host and the notification server read the texts as markup.
bool tray_reads_markup() {
  static const bool markup = [] {
    QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                           QStringLiteral("org.kde.StatusNotifierWatcher"), QDBusConnection::sessionBus());
    return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
  }();
  return markup;
}

}  // namespace

SharingTray::SharingTray(Callbacks callbacks, QIcon icon, QString title, QObject* parent)
    : QObject(parent), callbacks_(std::move(callbacks)), title_(std::move(title)), markup_(tray_reads_markup()) {
  icon_.setIcon(icon);
  icon_.setContextMenu(&menu_);
  connect(&menu_, &QMenu::aboutToShow, this, &SharingTray::fill_menu);
  // A left click opens the menu as well as a right one.
  connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) menu_.popup(QCursor::pos());
  });
  connect(&icon_, &QSystemTrayIcon::messageClicked, this, [this] {
    if (!std::exchange(notice_click_, false)) return;
    if (callbacks_.open) callbacks_.open();
  });
  update_tip();
  icon_.show();
}

bool SharingTray::really_shown() const {
  return QSystemTrayIcon::isSystemTrayAvailable() && icon_.isVisible();
}

QString SharingTray::tip() const { return (state_.sharing ? state_.tray_text : QStringLiteral("VarNo")).left(127); }

// The share's line holds the other side's name and is shown as plain text. The XEmbed tooltip guesses whether its
// text is rich, so it gets rich text that says the plain text, on one line as a plain tooltip is.
void SharingTray::update_tip() {
  const QString escaped = tip().toHtmlEscaped();
  icon_.setToolTip(markup_ ? escaped : QStringLiteral("<p style='white-space:pre'>%1</p>").arg(escaped));
}

// A notification's summary is plain text; its body is markup. The XEmbed balloon shows both as plain text.
void SharingTray::show_message(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon kind) {
  icon_.showMessage(title, markup_ ? text.toHtmlEscaped() : text, kind);
}

void SharingTray::start_sharing(const QString& text) {
  const bool was_sharing = std::exchange(state_.sharing, true);
  state_.tray_text = text;
  update_tip();
  if (!was_sharing) {
    notice_click_ = false;
    show_message(QStringLiteral("VarNo"), text.left(255), QSystemTrayIcon::Information);
  }
}

void SharingTray::set_tray_text(const QString& text) {
  if (!state_.sharing) return;
  state_.tray_text = text;
  update_tip();
}

void SharingTray::end_sharing() {
  state_ = TrayState{};
  update_tip();
}

void SharingTray::set_clipboard_item(bool shown, bool checked) {
  state_.clipboard_shown = shown;
  state_.clipboard_checked = checked;
}

void SharingTray::set_send_files_item(bool shown) { state_.send_files_shown = shown; }

void SharingTray::show_notice(const QString& title, const QString& text) {
  show_message(title.left(63), text.left(255), QSystemTrayIcon::Warning);
  notice_click_ = true;
}

void SharingTray::choose(TrayAction action) {
  const auto run = [](const std::function<void()>& f) {
    if (f) f();
  };
  switch (action) {
    case TrayAction::open: run(callbacks_.open); break;
    case TrayAction::stop_sharing: run(callbacks_.stop_sharing); break;
    case TrayAction::share_clipboard: run(callbacks_.share_clipboard); break;
    case TrayAction::send_files: run(callbacks_.send_files); break;
    case TrayAction::quit: run(callbacks_.quit); break;
    case TrayAction::none: break;
  }
}

void SharingTray::fill_menu() {
  menu_.clear();
  for (const TrayMenuItem& item : menu_items()) {
    if (item.separator) {
      menu_.addSeparator();
      continue;
    }
    // Shown as given: the share's line holds the other side's name, where an "&" is no shortcut mark.
    QAction* action = menu_.addAction(QString(item.text).replace(u'&', QStringLiteral("&&")));
    action->setEnabled(item.action != TrayAction::none);
    action->setCheckable(item.checkable);
    action->setChecked(item.checked);
    // The callback runs after the menu has closed.
    connect(action, &QAction::triggered, this, [this, a = item.action] {
      QMetaObject::invokeMethod(this, [this, a] { choose(a); }, Qt::QueuedConnection);
    });
  }
}

}  // namespace varno::runner
