#include "vnc/vnc_device_list.h"

#include "common/texts/language_news.h"
#include "vnc/vnc_texts.h"

namespace varno::app {

VncDeviceList::VncDeviceList(VncDeviceStore& store, bool starredOnly, std::function<QDateTime()> now, QObject* parent)
    : QAbstractListModel(parent), store_(store), starred_only_(starredOnly), now_(std::move(now)) {
  // The summary and the last use are texts of the language in force.
  connect(&LanguageNews::instance(), &LanguageNews::changed, this, [this] {
    if (count() > 0) emit dataChanged(index(0), index(count() - 1), {SummaryRole, LastUsedRole});
  });
  reload();
}

void VncDeviceList::reload() {
  QList<VncDevice> all = store_.devices();
  any_saved_ = !all.isEmpty();
  if (starred_only_) all.removeIf([](const VncDevice& d) { return !d.starred; });
  // The stored list may have changed anywhere (another page edits it), so the rows are read whole.
  beginResetModel();
  devices_ = std::move(all);
  endResetModel();
  emit countChanged();
}

void VncDeviceList::star(const QString& id) {
  for (const VncDevice& device : store_.devices())
    if (device.id == id) store_.saveDevice(device.copyWith(std::nullopt, std::nullopt, !device.starred));
  const auto row = std::find_if(devices_.begin(), devices_.end(), [&](const VncDevice& d) { return d.id == id; });
  if (starred_only_ || row == devices_.end()) return reload();
  row->starred = !row->starred;
  const QModelIndex changed = index(static_cast<int>(row - devices_.begin()));
  emit dataChanged(changed, changed, {StarredRole});
}

int VncDeviceList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant VncDeviceList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const VncDevice& device = devices_[index.row()];
  switch (role) {
    case IdRole: return device.id;
    case NameRole: return device.name;
    case SummaryRole: return vncSummary(device);
    case LastUsedRole: return lastUsedText(device.lastUsed, now_());
    case StarredRole: return device.starred;
    default: return {};
  }
}

QHash<int, QByteArray> VncDeviceList::roleNames() const {
  return {{IdRole, "deviceId"}, {NameRole, "name"}, {SummaryRole, "summary"}, {LastUsedRole, "lastUsed"},
          {StarredRole, "starred"}};
}

}  // namespace varno::app
