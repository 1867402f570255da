// Arbitrary bytes as the body of the update feed: what reads as a feed gives, for each way of updating, no offer
// or one whose address may be fetched, and no two versions are each newer than the other.
#include <nlohmann/json.hpp>

#include "update/update_offer.h"
#include "wire/fail_fast.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varno::app;
  const auto feed = feedFromBody(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!feed) return 0;
  for (const UpdateWay way : {UpdateWay::windowsInstaller, UpdateWay::downloadPage}) {
    const auto offer = offerFromFeed(*feed, way);
    if (!offer) continue;
    if (!isUpdateAddress(offer->url)) varno::wire::fail_fast("an offer's installer is not at an https address");
    const QString current = QStringLiteral("1.0.4");
    if (isNewerVersion(offer->version, current) && isNewerVersion(current, offer->version))
      varno::wire::fail_fast("two versions are each newer than the other");
    if (isNewerVersion(offer->version, offer->version)) varno::wire::fail_fast("a version is newer than itself");
  }
  return 0;
}
