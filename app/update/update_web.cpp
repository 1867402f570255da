#include "update/update_web.h"

#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "varno/platform/local_pipes.h"

namespace varno::app {
namespace {

constexpr int connect_limit_ms = 15000;
constexpr char installer_name[] = "VarNo-Setup.exe";

// A folder only this user can enter, with a name of the system's making.
std::optional<QString> makePrivateFolder() {
  QByteArray pattern = QDir::temp().filePath(QStringLiteral("varno-update-XXXXXX")).toLocal8Bit();
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  return QString::fromLocal8Bit(pattern);
}

// One fetch: its own client and reply, ended together.
struct Fetch {
  std::unique_ptr<QNetworkAccessManager> client = std::make_unique<QNetworkAccessManager>();
  QNetworkReply* reply = nullptr;
  ~Fetch() {
    if (reply) reply->deleteLater();
    client.release()->deleteLater();
  }
};

}  // namespace

std::chrono::milliseconds installer_time_limit(std::uint64_t announced_bytes) {
  constexpr std::uint64_t slow_bytes_per_second = 64 * 1024;
  const std::uint64_t bytes = std::min<std::uint64_t>(announced_bytes, platform::max_installer_bytes);
  return std::chrono::minutes(2) + std::chrono::seconds(bytes / slow_bytes_per_second);
}

UpdateWeb::UpdateWeb(QString feedAddress, QList<QSslCertificate> extraAuthorities, AlarmMaker alarms)
    : feed_address_(std::move(feedAddress)),
      extra_authorities_(std::move(extraAuthorities)),
      alarms_(std::move(alarms)) {}

UpdateWeb::~UpdateWeb() {
  for (const auto& stop : running_)
    if (auto held = stop.lock()) (*held)();
}

QNetworkRequest UpdateWeb::request(const QString& address) const {
  QNetworkRequest request{QUrl(address)};
  // A redirect never leaves https.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(connect_limit_ms);
  if (!extra_authorities_.isEmpty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(extra_authorities_);
    request.setSslConfiguration(tls);
  }
  return request;
}

void UpdateWeb::readFeed(std::move_only_function<void(FeedRead)> done) {
  if (!isUpdateAddress(feed_address_)) return done({.answered = true, .feed = std::nullopt});
  struct FeedFetch : Fetch {
    std::unique_ptr<RepeatingAlarm> limit;
    bool cut = false;  // stopped here: too large, too slow or redirected elsewhere
  };
  auto fetch = std::make_shared<FeedFetch>();
  QNetworkRequest asked = request(feed_address_);
  asked.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  fetch->reply = fetch->client->get(asked);
  QNetworkReply* reply = fetch->reply;
  // Stops the read from the event loop, never from inside a handler that the stop would end.
  const auto cut = [state = std::weak_ptr<FeedFetch>(fetch), reply] {
    if (auto held = state.lock()) held->cut = true;
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
  };
  fetch->limit = alarms_(cut);
  (void)fetch->limit->start(feed_time_limit);
  const QUrl site(feed_address_);
  QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, site, cut](const QUrl& to) {
    const bool same_site = to.scheme() == QLatin1String("https") && to.host() == site.host() &&
                           to.port(443) == site.port(443);
    if (!same_site) return cut();
    emit reply->redirectAllowed();
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [cut](qint64 received, qint64 announced) {
    if (received > max_feed_bytes || announced > max_feed_bytes) cut();
  });
  auto finish = std::make_shared<std::move_only_function<void(FeedRead)>>(std::move(done));
  QObject::connect(reply, &QNetworkReply::finished, reply, [fetch, finish] {
    QNetworkReply* reply = fetch->reply;
    // Lets go of this handler, and with it of the client, once it has run.
    reply->disconnect();
    fetch->limit->stop();
    if (fetch->cut) return (*finish)({});
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool https = reply->url().scheme() == QLatin1String("https");
    if (!status.isValid() || !https) return (*finish)({});
    if (status.toInt() != 200) return (*finish)({.answered = true, .feed = std::nullopt});
    if (reply->error() != QNetworkReply::NoError) return (*finish)({});
    auto feed = feedFromBody(reply->readAll());
    if (!feed) return (*finish)({});
    (*finish)({.answered = true, .feed = std::move(feed)});
  });
}

void UpdateWeb::download(const UpdateOffer& offer, std::function<void(double)> progress,
                         std::move_only_function<void(std::expected<DownloadedInstaller, UpdateFailure>)> done) {
  if (!isUpdateAddress(offer.url)) return done(std::unexpected(UpdateFailure::download));
  // The service refuses a larger installer: nothing of it is fetched, and no time limit is made of its size.
  if (offer.bytes > platform::max_installer_bytes) return done(std::unexpected(UpdateFailure::notGenuine));
  const auto folder = makePrivateFolder();
  if (!folder) return done(std::unexpected(UpdateFailure::download));
  const DownloadedInstaller installer{.folder = *folder, .path = QDir(*folder).filePath(QLatin1String(installer_name))};

  struct Download : Fetch {
    QFile file;
    std::uint64_t received = 0;
    bool ended = false;
    std::unique_ptr<RepeatingAlarm> limit;
    std::shared_ptr<std::function<void()>> quit;  // held while the download runs
  };
  auto state = std::make_shared<Download>();
  state->file.setFileName(installer.path);
  auto finish = std::make_shared<std::move_only_function<void(std::expected<DownloadedInstaller, UpdateFailure>)>>(
      std::move(done));
  // Ends the download once: the file and the client closed, a failed download's folder removed.
  auto end = [state, finish, installer](std::optional<UpdateFailure> failure) {
    if (state->ended) return;
    state->ended = true;
    state->limit->stop();
    state->file.close();
    if (state->reply) {
      state->reply->disconnect();
      state->reply->abort();
    }
    if (failure) {
      removeDownload(installer);
      return (*finish)(std::unexpected(*failure));
    }
    (*finish)(installer);
  };
  // Quitting while the download runs ends it with no answer to give, its folder removed.
  auto quit = std::make_shared<std::function<void()>>([weak = std::weak_ptr<Download>(state), installer] {
    const auto state = weak.lock();
    if (!state || state->ended) return;
    state->ended = true;
    state->limit->stop();
    state->file.close();
    state->reply->disconnect();
    state->reply->abort();
    removeDownload(installer);
  });
  std::erase_if(running_, [](const auto& stop) { return stop.expired(); });
  running_.push_back(quit);
  state->quit = std::move(quit);
  const std::uint64_t announced = offer.bytes;
  state->reply = state->client->get(request(offer.url));
  QNetworkReply* reply = state->reply;
  // At the limit the reply is aborted from the event loop, and its end gives the failure.
  state->limit = alarms_([reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); });
  (void)state->limit->start(installer_time_limit(announced));
  // Writes what has arrived; false once the download has ended.
  auto drain = [state, end, announced, progress = std::move(progress), reply] {
    if (state->ended) return false;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
      end(UpdateFailure::download);
      return false;
    }
    if (!state->file.isOpen() && !state->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      end(UpdateFailure::download);
      return false;
    }
    while (reply->bytesAvailable() > 0) {
      const QByteArray piece = reply->read(64 * 1024);
      state->received += static_cast<std::uint64_t>(piece.size());
      if (state->received > announced) {
        end(UpdateFailure::notGenuine);
        return false;
      }
      if (state->file.write(piece) != piece.size()) {
        end(UpdateFailure::download);
        return false;
      }
      if (announced > 0) progress(static_cast<double>(state->received) / static_cast<double>(announced));
    }
    return true;
  };
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [drain] { drain(); });
  QObject::connect(reply, &QNetworkReply::finished, reply, [state, end, drain, reply] {
    if (reply->error() != QNetworkReply::NoError) return end(UpdateFailure::download);
    if (!drain()) return;
    if (!state->file.flush()) return end(UpdateFailure::download);
    end(std::nullopt);
  });
}

QList<QSslCertificate> updateAuthoritiesFromEnvironment() {
  const QString file = qEnvironmentVariable("VARNO_UPDATE_AUTHORITY");
  if (file.isEmpty()) return {};
  return QSslCertificate::fromPath(file, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
}

void removeDownload(const DownloadedInstaller& installer) {
  if (!installer.folder.isEmpty()) QDir(installer.folder).removeRecursively();
}

}  // namespace varno::app
