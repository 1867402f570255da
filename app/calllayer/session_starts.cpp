#include "calllayer/session_starts.h"

#include <utility>

#include "calllayer/core_lib.h"

namespace varno::app {

void startShare(const api::PeerInfo& me, Done<ShareHandleImpl, api::ShareFailure> done) {
  startShare(CoreLib::get().signalling_url(), "", platform, me, std::move(done));
}

void startShareForAsk(const std::string& access_token, const std::string& ask_id, const api::PeerInfo& me,
                      const std::vector<std::uint8_t>& private_key, const std::vector<std::uint8_t>& peer_public_key,
                      Done<ShareHandleImpl, api::ShareFailure> done) {
  startShareForAsk(CoreLib::get().signalling_url(), access_token, platform, me, ask_id, private_key, peer_public_key,
                   std::move(done));
}

void startJoin(const std::string& access_token, const std::string& app_version, const std::string& code_or_link,
               Done<JoinHandleImpl, api::ShareFailure> done) {
  startJoin(CoreLib::get().signalling_url(), access_token, platform, app_version, code_or_link, std::move(done));
}

void startJoinOwnDevice(const std::string& access_token, const std::string& app_version, const std::string& device_id,
                        const std::vector<std::uint8_t>& private_key,
                        const std::vector<std::uint8_t>& peer_public_key,
                        Done<JoinHandleImpl, api::ShareFailure> done) {
  startJoinOwnDevice(CoreLib::get().signalling_url(), access_token, platform, app_version, device_id, private_key,
                     peer_public_key, std::move(done));
}

void startOwnWatch(const std::string& access_token, const std::string& app_version,
                   Done<OwnWatchImpl, api::ShareFailure> done) {
  startOwnWatch(CoreLib::get().signalling_url(), access_token, platform, app_version, true, std::move(done));
}

}  // namespace varno::app
