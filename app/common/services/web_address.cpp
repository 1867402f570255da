#include "common/services/web_address.h"

#include <QDesktopServices>
#include <QUrl>

namespace varno::app {

bool is_web_address(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  return url.scheme() == QLatin1String("http") &&
         (url.host() == QLatin1String("localhost") || url.host() == QLatin1String("127.0.0.1"));
}

bool open_in_system_browser(const QString& address) {
  if (!is_web_address(address)) return true;
  return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

}  // namespace varno::app
