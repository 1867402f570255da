#pragma once
// The update feed's entry for this platform, and which version is newer. An entry counts only with every member
// present with its type and an https address; otherwise the feed offers nothing here.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace varno::app {

// How this install is updated.
enum class UpdateWay { none, windowsInstaller, downloadPage };

enum class UpdateFailure { download, notGenuine, notStarted };

struct UpdateOffer {
  QString version;
  QString url;  // https
  std::uint64_t bytes = 0;
  QString sha256;
  QString ed25519;

  friend bool operator==(const UpdateOffer&, const UpdateOffer&) = default;
};

// The feed of a body: UTF-8 JSON; none for any other bytes.
[[nodiscard]] std::optional<nlohmann::json> feedFromBody(const QByteArray& body);

// The entry under "files": "windows_setup" for the installer way, "windows" for the others.
[[nodiscard]] std::optional<UpdateOffer> offerFromFeed(const nlohmann::json& feed, UpdateWay way);

// Versions are three whole numbers ("1.0.10", anything after a "+" left out); a version of another form is never
// newer than anything, nor anything newer than it.
[[nodiscard]] bool isNewerVersion(const QString& candidate, const QString& current);

// Whether an address may be fetched for an update: https only.
[[nodiscard]] bool isUpdateAddress(const QString& address);

}  // namespace varno::app
