#pragma once
// The update feed and the installer, fetched over https only. The feed is a small file: it is read whole, up to a
// size limit and within a time limit, and a redirect is followed only to an https address of the feed's own site.
// The installer is streamed piece by piece into a new private folder, never held in memory, stops at the size its
// offer announced, and ends unfinished at a time limit that grows with that size. Each fetch has its own client,
// closed when it ends.
#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/services/repeating_alarm.h"
#include "update/update_offer.h"

namespace varno::app {

// What a feed read found: the feed, no feed (an answer other than 200), or nothing at all (no answer, a broken or
// oversized body, the time limit, a redirect elsewhere), which changes nothing.
struct FeedRead {
  bool answered = false;
  std::optional<nlohmann::json> feed;
};

// A downloaded installer: the file, in a folder of its own that whoever takes the file removes.
struct DownloadedInstaller {
  QString folder;
  QString path;
};

// The feed's limits: a feed larger than this, or not read whole in this time, is no feed.
inline constexpr qint64 max_feed_bytes = 64 * 1024;
inline constexpr std::chrono::milliseconds feed_time_limit = std::chrono::seconds(60);

// The installer's limit: two minutes, and the time its announced size takes at 64 KiB/s, a slow line's pace. A
// server that sends less than that, or a byte now and then, would otherwise hold the install open for ever. A
// size beyond what the service takes (platform::max_installer_bytes) counts as that largest size.
[[nodiscard]] std::chrono::milliseconds installer_time_limit(std::uint64_t announced_bytes);

class UpdateWeb {
 public:
  // `feedAddress` must be https (else every read answers no feed); `extraAuthorities` are trusted besides the
  // system's (tests use a certificate authority of their own); `alarms` times each feed read and download.
  explicit UpdateWeb(QString feedAddress, QList<QSslCertificate> extraAuthorities = {}, AlarmMaker alarms = qtAlarm);
  // Ends the downloads still running, as quitting does, and removes their folders; their answers are not given.
  virtual ~UpdateWeb();

  virtual void readFeed(std::move_only_function<void(FeedRead)> done);
  // Fetches the offer's installer; more bytes than announced stop it with notGenuine before the extra is written,
  // the time limit with download. An offer that announces a larger installer than the service takes is refused
  // with notGenuine before anything is fetched. `progress` gets received / announced.
  virtual void download(const UpdateOffer& offer, std::function<void(double)> progress,
                        std::move_only_function<void(std::expected<DownloadedInstaller, UpdateFailure>)> done);

 private:
  [[nodiscard]] QNetworkRequest request(const QString& address) const;

  QString feed_address_;
  QList<QSslCertificate> extra_authorities_;
  AlarmMaker alarms_;
  std::vector<std::weak_ptr<std::function<void()>>> running_;  // how each running download is ended at quitting
};

// The certificate authorities trusted besides the system's for the feed and its installers: those in the PEM file
// that VARNO_UPDATE_AUTHORITY names (tests serve a feed of their own); none when it is not set or cannot be read.
[[nodiscard]] QList<QSslCertificate> updateAuthoritiesFromEnvironment();

// Removes a downloaded installer and its folder.
void removeDownload(const DownloadedInstaller& installer);

}  // namespace varno::app
