#include "share_start.h"

#include <optional>
#include <utility>

namespace varno::bench {
namespace {

using F = api::ShareFailure;

api::PeerInfo sharer_me() {
  return api::PeerInfo{.typed_name = "Somchai", .kind = "laptop", .os = "Linux", .app_version = "1.0.4",
                       .device_name = "somchai-pc", .photo = {}, .staff_badge = ""};
}

}  // namespace

app::ShareHandleImpl start_share(ReplyLoop& loop, const std::string& url, ViewerProcess& viewer) {
  auto handle = must(answer<app::ShareHandleImpl, F>(
                         loop, [&](auto done) { app::startShare(url, "", "linux", sharer_me(), std::move(done)); }),
                     "start share");
  const auto link = must(handle.link(), "link");
  std::optional<app::Outcome<api::PeerInfo, F>> request;
  handle.waitForRequest([&](auto r) { request.emplace(std::move(r)); });
  viewer.join(link);
  loop.run_until([&] { return request.has_value(); }, reply_limit);
  (void)must(std::move(*request), "wait for request");
  (void)must(answer<api::ConnectionPath, F>(loop, [&](auto done) { handle.approve(false, false, std::move(done)); }),
             "approve");
  viewer.wait_joined();
  must(answer<void, F>(loop, [&](auto done) { handle.waitForFirstFrame(std::move(done)); }), "first frame");
  return handle;
}

void while_sharing(const std::string& url, ViewerProcess& viewer, const std::function<void()>& during) {
  ReplyLoop loop;
  start_core(loop, VARNO_BRIDGE_PATH, url);
  auto handle = start_share(loop, url, viewer);
  during();
  (void)answer<void, F>(loop, [&](auto done) { handle.stop(std::move(done)); });
}

}  // namespace varno::bench
