#include "viewer/remotes.h"

#include <QPointer>

#include <algorithm>
#include <utility>

#include "shell/channels.h"
#include "vnc/vnc_session_model.h"

namespace varno::app {

// A tab holds a join or, with no join, a VNC session.
struct Remotes::Tab {
  std::shared_ptr<JoiningHandle> joining;
  QPointer<VncSessionModel> vnc;
  bool control = false;
  std::optional<QString> own_device_id;
  api::RemoteDisplays displays;
  bool ending = false;
  std::unique_ptr<ViewerSession> session;

  // A session's tab may close while the session tells that it ended: it goes once that is over.
  ~Tab() {
    if (session) session.release()->deleteLater();
  }
};

Remotes::Remotes(WindowChannel* window, AlarmMaker alarms, QSettings* store, QObject* parent)
    : QAbstractListModel(parent),
      window_(window),
      alarms_(std::move(alarms)),
      store_(store),
      poll_(alarms_([this] { readDisplays(); })),
      snapshots_(alarms_([this] {
        for (const auto& tab : tabs_) takeSnapshot(*tab);
      })) {}

Remotes::~Remotes() = default;

void Remotes::setSnapshotKeeper(SnapshotKeeper keeper) {
  keeper_ = std::move(keeper);
  followSnapshots();
}

int Remotes::indexOf(const std::shared_ptr<Tab>& tab) const {
  const auto found = std::ranges::find(tabs_, tab);
  return tab && found != tabs_.end() ? static_cast<int>(found - tabs_.begin()) : -1;
}

int Remotes::shownIndex() const { return indexOf(shown_); }

bool Remotes::ending(int index) const {
  return index >= 0 && index < count() && tabs_[static_cast<std::size_t>(index)]->ending;
}

void Remotes::add(RemoteRequest::Entry entry) {
  auto tab = std::make_shared<Tab>();
  tab->joining = std::move(entry.joining);
  tab->control = entry.control;
  tab->own_device_id = std::move(entry.own_device_id);
  tab->displays = tab->joining->displays();
  tab->session = std::make_unique<ViewerSession>(tab->joining, tab->control, tab->own_device_id.has_value(),
                                                 store_, alarms_);
  if (device_files_) tab->session->tools()->followFiles(*device_files_);
  connect(tab->session.get(), &ViewerSession::ended, this, [this, weak_tab = std::weak_ptr(tab)](const QString& text) {
    if (auto tab = weak_tab.lock()) sessionEnded(tab, text);
  });
  beginInsertRows({}, count(), count());
  tabs_.push_back(tab);
  endInsertRows();
  emit countChanged();
  // The first tab is on screen already: it is told nothing.
  if (!on_screen_) on_screen_ = tab;
  setShown(tab);
  followPoll();
  followSnapshots();
}

void Remotes::addVnc(VncSessionModel* session) {
  auto tab = std::make_shared<Tab>();
  tab->vnc = session;
  tab->control = true;
  connect(session, &VncSessionModel::endedByItself, this,
          [this, weak_tab = std::weak_ptr(tab)](const QString& text) {
            if (auto tab = weak_tab.lock()) sessionEnded(tab, text);
          });
  connect(session, &VncSessionModel::closed, this, [this, weak_tab = std::weak_ptr(tab)] {
    if (const int row = indexOf(weak_tab.lock()); row >= 0) removeAt(row);
  });
  beginInsertRows({}, count(), count());
  tabs_.push_back(tab);
  endInsertRows();
  emit countChanged();
  if (!on_screen_) {
    on_screen_ = tab;
    session->setShown(true);
  }
  setShown(tab);
}

void Remotes::show(int index) {
  setShown(index >= 0 && index < count() ? tabs_[static_cast<std::size_t>(index)] : nullptr);
}

void Remotes::setShown(std::shared_ptr<Tab> tab) {
  if (tab == shown_) return;
  const int before = indexOf(shown_);
  shown_ = std::move(tab);
  for (const int row : {before, indexOf(shown_)}) {
    if (row >= 0) emit dataChanged(index(row), index(row), {ShownRole});
  }
  followScreen();
  emit shownChanged();
}

// Switches run one after another, each on the state at the moment it runs; a change during a switch runs
// another switch after it.
void Remotes::followScreen() {
  if (switching_) {
    switch_again_ = true;
    return;
  }
  switchOnce();
}

void Remotes::switchOnce() {
  auto p = shown_;
  auto q = std::exchange(on_screen_, nullptr);
  if (p == q) {
    on_screen_ = q;
    return;
  }
  switching_ = true;
  // The calls hold the tabs weakly: a tab closed meanwhile is not kept alive by its own session's answer.
  auto turn_on = [self = QPointer(this), weak_p = std::weak_ptr(p)] {
    if (!self) return;
    const auto p = weak_p.lock();
    if (!p || self->indexOf(p) < 0) {
      self->switched();
      return;
    }
    self->putOnScreen(p, true, [self, weak_p] {
      if (!self) return;
      self->on_screen_ = weak_p.lock();
      self->switched();
    });
  };
  if (q && indexOf(q) >= 0)
    putOnScreen(q, false, turn_on);
  else
    turn_on();
}

void Remotes::putOnScreen(const std::shared_ptr<Tab>& tab, bool on, std::function<void()> then) {
  if (!tab->joining) {
    if (tab->vnc) tab->vnc->setShown(on);
    return then();
  }
  tab->joining->setOnScreen(on, [then = std::move(then)](JoinOutcome<void>) { then(); });
}

void Remotes::switched() {
  switching_ = false;
  if (std::exchange(switch_again_, false)) switchOnce();
}

void Remotes::end(int index) {
  if (index < 0 || index >= count()) return;
  auto tab = tabs_[static_cast<std::size_t>(index)];
  if (tab->ending) return;
  tab->ending = true;
  // A VNC tab closes when its session says it closed.
  if (!tab->joining) {
    if (tab->vnc) tab->vnc->end();
    return;
  }
  // The last picture of an own device is kept before its session goes.
  takeSnapshot(*tab);
  tab->joining->stop([self = QPointer(this), weak_tab = std::weak_ptr(tab)](JoinOutcome<void>) {
    if (!self) return;
    const int row = self->indexOf(weak_tab.lock());
    if (row >= 0) self->removeAt(row);
  });
}

// A tab the user is ending closes when its stop answers, without a text.
void Remotes::sessionEnded(const std::shared_ptr<Tab>& tab, const QString& text) {
  const int row = indexOf(tab);
  if (row < 0 || tab->ending) return;
  const bool was_shown = tab == shown_;
  removeAt(row);
  emit left(text, was_shown);
}

void Remotes::remove(const JoiningHandle* joining) {
  const auto found = std::ranges::find_if(tabs_, [&](const auto& tab) { return tab->joining.get() == joining; });
  if (found != tabs_.end()) removeAt(static_cast<int>(found - tabs_.begin()));
}

void Remotes::removeAt(int row) {
  const auto tab = tabs_[static_cast<std::size_t>(row)];
  const int shown_before = shownIndex();
  beginRemoveRows({}, row, row);
  tabs_.erase(tabs_.begin() + row);
  endRemoveRows();
  // The tabs after it moved up: their keys name their new places.
  if (row < count()) emit dataChanged(index(row), index(count() - 1), {KeyRole, EndKeyRole, DisplayKeysRole});
  emit countChanged();
  followSnapshots();
  if (on_screen_ == tab) on_screen_ = nullptr;
  if (shown_ == tab) shown_ = nullptr;
  // The tab in front moves up when a tab before it closes: the screens follow its place.
  if (shownIndex() != shown_before) emit shownChanged();
  if (tabs_.empty() && full_screen_) {
    full_screen_ = false;
    if (window_) window_->setFullScreen(false);
    emit fullScreenChanged();
  }
  followPoll();
}

void Remotes::showDisplay(int index, uint display_id) {
  if (index < 0 || index >= count()) return;
  const auto& tab = tabs_[static_cast<std::size_t>(index)];
  show(index);
  if (tab->joining && display_id != tab->displays.shown) tab->joining->showDisplay(display_id, [](JoinOutcome<void>) {});
}

void Remotes::setFullScreen(bool on) {
  if (window_) window_->setFullScreen(on);
  if (full_screen_ == on) return;
  full_screen_ = on;
  emit fullScreenChanged();
}

void Remotes::readDisplays() {
  for (std::size_t row = 0; row < tabs_.size(); ++row) {
    if (!tabs_[row]->joining) continue;
    api::RemoteDisplays displays = tabs_[row]->joining->displays();
    if (displays == tabs_[row]->displays) continue;
    tabs_[row]->displays = std::move(displays);
    const int r = static_cast<int>(row);
    emit dataChanged(index(r), index(r),
                     {DisplayIdsRole, DisplayKeysRole, DisplaySizesRole, ShownDisplayRole, GroupRole});
  }
}

void Remotes::followPoll() {
  if (tabs_.empty())
    poll_->stop();
  else if (!poll_->active())
    (void)poll_->start(display_poll);
}

void Remotes::followSnapshots() {
  const bool own = std::ranges::any_of(tabs_, [](const auto& tab) { return tab->own_device_id.has_value(); });
  if (!keeper_ || !own)
    snapshots_->stop();
  else if (!snapshots_->active())
    (void)snapshots_->start(snapshot_period);
}

void Remotes::takeSnapshot(const Tab& tab) {
  if (!keeper_ || !tab.own_device_id) return;
  // No picture yet: nothing to keep.
  const auto picture = tab.joining->pictureCopy(snapshot_side);
  if (picture && picture->width > 0 && picture->height > 0) keeper_(*tab.own_device_id, *picture);
}

std::optional<api::PictureCopy> Remotes::pictureCopy(int index, std::uint32_t largest_side) const {
  if (index < 0 || index >= count()) return std::nullopt;
  const Tab& tab = *tabs_[static_cast<std::size_t>(index)];
  if (tab.joining) return tab.joining->pictureCopy(largest_side);
  if (tab.vnc) return tab.vnc->pictureCopy(largest_side);
  return std::nullopt;
}

int Remotes::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant Remotes::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const int row = index.row();
  const Tab& tab = *tabs_[static_cast<std::size_t>(row)];
  const QString key = QStringLiteral("remote-tab-%1").arg(row);
  switch (role) {
    case NameRole:
      if (!tab.joining) return tab.vnc ? tab.vnc->name() : QString();
      return QString::fromStdString(tab.joining->sharer().typed_name);
    case ControlRole: return tab.control;
    case ShownRole: return tabs_[static_cast<std::size_t>(row)] == shown_;
    case KeyRole: return key;
    case EndKeyRole: return QStringLiteral("remote-tab-end-%1").arg(row);
    case DisplayIdsRole: {
      QVariantList ids;
      for (const api::RemoteDisplay& display : tab.displays.displays) ids << display.id;
      return ids;
    }
    case DisplayKeysRole: {
      QStringList keys;
      for (const api::RemoteDisplay& display : tab.displays.displays) keys << key + "-display-" + QString::number(display.id);
      return keys;
    }
    case ShownDisplayRole: return tab.displays.shown;
    case GroupRole: return tab.displays.displays.size() >= 2;
    case DisplaySizesRole: {
      QStringList sizes;
      for (const api::RemoteDisplay& display : tab.displays.displays)
        sizes << QStringLiteral("%1 × %2").arg(display.width).arg(display.height);
      return sizes;
    }
    case SessionRole: return QVariant::fromValue(tab.session.get());
    case VncRole: return QVariant::fromValue(tab.vnc.data());
    default: return {};
  }
}

QHash<int, QByteArray> Remotes::roleNames() const {
  return {{NameRole, "name"},         {ControlRole, "control"},         {ShownRole, "shown"},
          {KeyRole, "key"},           {EndKeyRole, "endKey"},           {DisplayIdsRole, "displayIds"},
          {DisplayKeysRole, "displayKeys"}, {ShownDisplayRole, "shownDisplay"}, {GroupRole, "group"},
          {DisplaySizesRole, "displaySizes"}, {SessionRole, "session"}, {VncRole, "vnc"}};
}

}  // namespace varno::app
