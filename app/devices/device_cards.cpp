#include "devices/device_cards.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

#include "account/account_error_text.h"
#include "common/texts/language_news.h"

namespace varno::app {
namespace {

bool isPhone(const QString& platform) {
  return platform == QLatin1String("android") || platform == QLatin1String("ios");
}
bool isRemotable(const QString& platform) { return platform != QLatin1String("ios"); }

}  // namespace

QString lastActiveText(const QDateTime& now, const QDateTime& time) {
  const qint64 seconds = time.secsTo(now);
  const int minutes = int(seconds / 60);
  const int hours = int(seconds / 3600);
  const int days = int(seconds / 86400);
  if (minutes < 1) return qtTrId("justNow");
  if (hours < 1) return qtTrId("minutesAgo", minutes);
  if (days >= 1) return qtTrId("daysAgo", days);
  return qtTrId("hoursAgo", hours);
}

int deviceCardColumns(double width) { return std::clamp(int(std::floor((width + 12) / 312)), 1, 3); }

int homeTileColumns(double width) { return std::clamp(int(std::floor(width / 220)), 1, 5); }

QString platformName(const QString& platform) {
  if (platform == QLatin1String("android")) return QStringLiteral("Android");
  if (platform == QLatin1String("ios")) return QStringLiteral("iOS");
  if (platform == QLatin1String("macos")) return QStringLiteral("macOS");
  if (platform == QLatin1String("windows")) return QStringLiteral("Windows");
  if (platform == QLatin1String("linux")) return QStringLiteral("Linux");
  return platform;
}

QString deviceCountText(int count) { return qtTrId("deviceCount", count); }

DeviceCards::DeviceCards(MyDevices& devices, Clock now, QObject* parent)
    : QAbstractListModel(parent), devices_(devices), now_(std::move(now)) {
  connect(&devices_, &MyDevices::changed, this, &DeviceCards::rebuild);
  // The states and platforms are texts of the language in force.
  connect(&LanguageNews::instance(), &LanguageNews::changed, this, &DeviceCards::rebuild);
  rebuild();
}

void DeviceCards::rebuild() {
  std::optional<MyDevice> mine;
  QList<MyDevice> others;
  for (const auto& device : devices_.devices().value_or(QList<MyDevice>{})) {
    if (device.thisDevice) {
      if (!mine) mine = device;
    } else {
      others.push_back(device);
    }
  }
  std::stable_sort(others.begin(), others.end(), [this](const MyDevice& a, const MyDevice& b) {
    return devices_.isOnline(a.deviceId) && !devices_.isOnline(b.deviceId);
  });
  if (devices_.devices()) loadError_.clear();
  this_ = std::move(mine);
  const bool sameRows = std::ranges::equal(others, others_, {}, &MyDevice::deviceId, &MyDevice::deviceId);
  if (sameRows) {
    others_ = std::move(others);
    if (!others_.isEmpty()) emit dataChanged(index(0), index(int(others_.size()) - 1));
  } else {
    beginResetModel();
    others_ = std::move(others);
    endResetModel();
  }
  emit changed();
}

QString DeviceCards::countText() const {
  const auto& devices = devices_.devices();
  return devices ? deviceCountText(int(devices->size())) : QString();
}

int DeviceCards::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(others_.size()); }

QVariant DeviceCards::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= others_.size()) return {};
  const MyDevice& device = others_[index.row()];
  const bool online = devices_.isOnline(device.deviceId);
  const bool remotable = isRemotable(device.platform);
  switch (role) {
    case DeviceIdRole: return device.deviceId;
    case NameRole: return device.name;
    case PhoneRole: return isPhone(device.platform);
    case RemotableRole: return remotable;
    case OnlineRole: return online;
    case StatusRole: {
      QStringList parts{online ? qtTrId("deviceOpen") : qtTrId("lastActive").arg(lastActiveText(now_(), device.lastActiveAt))};
      parts.push_back(remotable ? platformName(device.platform) : qtTrId("cannotBeRemoted"));
      return parts.join(QStringLiteral(" · "));
    }
    case PasswordRole: return remotable && device.unattended == QLatin1String("password");
    case AskableRole: return remotable && online && device.deviceKey.has_value();
    case SnapshotRole: return devices_.snapshotAddressOf(device.deviceId).value_or(QString());
    // The home page leads with the platform.
    case HomeStatusRole:
      return platformName(device.platform) + QStringLiteral(" · ") +
             (online ? qtTrId("deviceOpen") : qtTrId("lastActive").arg(lastActiveText(now_(), device.lastActiveAt)));
    default: return {};
  }
}

QHash<int, QByteArray> DeviceCards::roleNames() const {
  return {{DeviceIdRole, "deviceId"}, {NameRole, "name"},         {PhoneRole, "phone"},
          {RemotableRole, "remotable"}, {OnlineRole, "online"},   {StatusRole, "status"},
          {PasswordRole, "password"},   {AskableRole, "askable"}, {SnapshotRole, "snapshot"},
          {HomeStatusRole, "homeStatus"}};
}

bool DeviceCards::thisDeviceIsPhone() const { return this_ && isPhone(this_->platform); }
bool DeviceCards::thisDeviceRemotable() const { return !this_ || isRemotable(this_->platform); }

QString DeviceCards::nameOf(const QString& deviceId) const {
  if (this_ && this_->deviceId == deviceId) return this_->name;
  for (const auto& device : others_)
    if (device.deviceId == deviceId) return device.name;
  return {};
}

void DeviceCards::load() {
  devices_.refresh([self = QPointer(this)](AccountResult<void> listed) {
    if (!self) return;
    self->loadError_ = listed ? QString() : accountErrorText(listed.error());
    emit self->changed();
  });
}

void DeviceCards::rename(const QString& deviceId, const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty() || trimmed == nameOf(deviceId)) return;
  devices_.rename(deviceId, trimmed, [self = QPointer(this)](AccountResult<void> renamed) {
    if (self && !renamed) emit self->failed(accountErrorText(renamed.error()));
  });
}

void DeviceCards::signOut(const QString& deviceId) {
  if (!signingOut_.isEmpty()) return;
  signingOut_ = deviceId;
  emit changed();
  devices_.signOutDevice(deviceId, [self = QPointer(this)](AccountResult<void> out) {
    if (!self) return;
    self->signingOut_.clear();
    emit self->changed();
    if (!out) emit self->failed(accountErrorText(out.error()));
  });
}

}  // namespace varno::app
