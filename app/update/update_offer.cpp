#include "update/update_offer.h"

#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

#include <array>
#include <nlohmann/json.hpp>

namespace varno::app {
namespace {

std::optional<std::array<qulonglong, 3>> versionNumbers(const QString& version) {
  const QStringList pieces = version.section(QLatin1Char('+'), 0, 0).split(QLatin1Char('.'));
  if (pieces.size() != 3) return std::nullopt;
  std::array<qulonglong, 3> numbers{};
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    // Only digits: "-beta" or a sign make the version one that cannot be compared.
    if (pieces[i].isEmpty() || !std::all_of(pieces[i].begin(), pieces[i].end(), [](QChar c) { return c.isDigit(); }))
      return std::nullopt;
    numbers[static_cast<std::size_t>(i)] = pieces[i].toULongLong(&ok);
    if (!ok) return std::nullopt;
  }
  return numbers;
}

}  // namespace

bool isUpdateAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !url.host().isEmpty();
}

std::optional<nlohmann::json> feedFromBody(const QByteArray& body) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)utf8(body);
  if (utf8.hasError()) return std::nullopt;
  auto feed = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (feed.is_discarded()) return std::nullopt;
  return feed;
}

std::optional<UpdateOffer> offerFromFeed(const nlohmann::json& feed, UpdateWay way) {
  if (!feed.is_object()) return std::nullopt;
  const auto files = feed.find("files");
  if (files == feed.end() || !files->is_object()) return std::nullopt;
  const auto entry = files->find(way == UpdateWay::windowsInstaller ? "windows_setup" : "windows");
  if (entry == files->end() || !entry->is_object()) return std::nullopt;
  const auto text = [&](const char* key) -> std::optional<QString> {
    const auto it = entry->find(key);
    if (it == entry->end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
  };
  const auto version = text("version");
  const auto url = text("url");
  const auto sha256 = text("sha256");
  const auto ed25519 = text("ed25519");
  const auto bytes = entry->find("bytes");
  if (!version || !url || !sha256 || !ed25519 || bytes == entry->end() || !bytes->is_number_unsigned() ||
      !isUpdateAddress(*url))
    return std::nullopt;
  return UpdateOffer{.version = *version, .url = *url, .bytes = bytes->get<std::uint64_t>(), .sha256 = *sha256,
                     .ed25519 = *ed25519};
}

bool isNewerVersion(const QString& candidate, const QString& current) {
  const auto a = versionNumbers(candidate);
  const auto b = versionNumbers(current);
  return a && b && *a > *b;
}

}  // namespace varno::app
