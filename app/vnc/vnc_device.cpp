#include "vnc/vnc_device.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace varno::app {
namespace {

using nlohmann::json;

std::optional<VncDevice> deviceFromJson(const json& element) {
  if (!element.is_object()) return std::nullopt;
  const auto text = [&](const char* key) -> const json* {
    const auto it = element.find(key);
    return it != element.end() && it->is_string() ? &*it : nullptr;
  };
  const json* id = text("id");
  const json* name = text("name");
  const json* address = text("address");
  const auto port = element.find("port");
  const auto mac = element.find("isMac");
  if (!id || !name || !address || port == element.end() || !port->is_number_integer() || mac == element.end() ||
      !mac->is_boolean())
    return std::nullopt;
  // A port beyond any integer would wrap into a valid-looking one; one that fits stays, to be refused when used.
  const auto stored_port = port->get<std::int64_t>();
  if (stored_port < std::numeric_limits<int>::min() || stored_port > std::numeric_limits<int>::max())
    return std::nullopt;
  VncDevice device{.id = QString::fromStdString(id->get<std::string>()),
                   .name = QString::fromStdString(name->get<std::string>()),
                   .address = QString::fromStdString(address->get<std::string>()),
                   .port = static_cast<int>(stored_port),
                   .isMac = mac->get<bool>(),
                   .username = {},
                   .lastUsed = std::nullopt,
                   .starred = false};
  if (const json* user = text("username")) device.username = QString::fromStdString(user->get<std::string>());
  if (const auto used = element.find("lastUsed"); used != element.end() && used->is_number_integer())
    device.lastUsed = QDateTime::fromMSecsSinceEpoch(used->get<std::int64_t>());
  const auto starred = element.find("starred");
  device.starred = starred != element.end() && starred->is_boolean() && starred->get<bool>();
  return device;
}

// Written with the keys in this order.
nlohmann::ordered_json toJson(const VncDevice& device) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = device.id.toStdString();
  out["name"] = device.name.toStdString();
  out["address"] = device.address.toStdString();
  out["port"] = device.port;
  out["isMac"] = device.isMac;
  out["username"] = device.username.toStdString();
  if (device.lastUsed)
    out["lastUsed"] = device.lastUsed->toMSecsSinceEpoch();
  else
    out["lastUsed"] = nullptr;
  out["starred"] = device.starred;
  return out;
}

}  // namespace

VncDevice VncDevice::copyWith(std::optional<QString> newUsername, std::optional<QDateTime> newLastUsed,
                              std::optional<bool> newStarred) const {
  VncDevice out = *this;
  if (newUsername) out.username = *newUsername;
  if (newLastUsed) out.lastUsed = *newLastUsed;
  if (newStarred) out.starred = *newStarred;
  return out;
}

QString VncDevice::addressText() const {
  return port == default_vnc_port ? address : address + QLatin1Char(':') + QString::number(port);
}

QList<VncDevice> vncDevicesFromJson(const QByteArray& stored) {
  const json list = json::parse(stored.begin(), stored.end(), nullptr, false);
  QList<VncDevice> devices;
  if (!list.is_array()) return devices;
  for (const json& element : list)
    if (auto device = deviceFromJson(element)) devices.append(std::move(*device));
  return devices;
}

QByteArray vncDevicesToJson(const QList<VncDevice>& devices) {
  std::string out = "[";
  for (const VncDevice& device : devices) {
    if (out.size() > 1) out += ',';
    out += toJson(device).dump();
  }
  out += ']';
  return QByteArray::fromStdString(out);
}

QString newVncDeviceId(std::chrono::system_clock::time_point now) {
  return QString::number(std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count());
}

}  // namespace varno::app
