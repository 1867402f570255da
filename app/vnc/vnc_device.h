#pragma once
// One VNC device saved on this computer, and the stored form of the whole list: one compact JSON array in the
// per-user settings, in list order. Reading skips elements it cannot use, without a word.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace varno::app {

inline constexpr int default_vnc_port = 5900;

// Whether `port` can be connected to as it is: from 1 to 65535.
[[nodiscard]] constexpr bool isVncPort(std::int64_t port) { return port >= 1 && port <= 65535; }

struct VncDevice {
  QString id;  // microseconds since the epoch when first saved, in decimal; never changed
  QString name;
  QString address;  // as typed, trimmed
  int port = default_vnc_port;
  bool isMac = false;  // a Mac signs in with an account's user name and password; others with a VNC password
  QString username;    // of the last successful Mac sign-in; empty when none
  std::optional<QDateTime> lastUsed;
  bool starred = false;

  // Replaces the values given and keeps every other.
  [[nodiscard]] VncDevice copyWith(std::optional<QString> newUsername, std::optional<QDateTime> newLastUsed,
                                   std::optional<bool> newStarred) const;
  // The address, and ":" and the port when it is not the usual one.
  [[nodiscard]] QString addressText() const;

  friend bool operator==(const VncDevice&, const VncDevice&) = default;
};

// The devices of a stored text; anything but a JSON array reads as none.
[[nodiscard]] QList<VncDevice> vncDevicesFromJson(const QByteArray& stored);
[[nodiscard]] QByteArray vncDevicesToJson(const QList<VncDevice>& devices);

// A new device's id: the moment in microseconds since the epoch, in decimal.
[[nodiscard]] QString newVncDeviceId(std::chrono::system_clock::time_point now);

}  // namespace varno::app
