#pragma once
// The start functions as the UI calls them: each adds what the UI always sends itself (the signalling
// server's address from CoreLibOptions, the platform "linux", an empty access token for an ordinary share, a
// watch that can be asked) and leaves the rest to the caller.
#include <cstdint>
#include <string>
#include <vector>

#include "api_client.h"

namespace varno::app {

inline constexpr const char* platform = "linux";

void startShare(const api::PeerInfo& me, Done<ShareHandleImpl, api::ShareFailure> done);
void startShareForAsk(const std::string& access_token, const std::string& ask_id, const api::PeerInfo& me,
                      const std::vector<std::uint8_t>& private_key, const std::vector<std::uint8_t>& peer_public_key,
                      Done<ShareHandleImpl, api::ShareFailure> done);
void startJoin(const std::string& access_token, const std::string& app_version, const std::string& code_or_link,
               Done<JoinHandleImpl, api::ShareFailure> done);
void startJoinOwnDevice(const std::string& access_token, const std::string& app_version, const std::string& device_id,
                        const std::vector<std::uint8_t>& private_key,
                        const std::vector<std::uint8_t>& peer_public_key, Done<JoinHandleImpl, api::ShareFailure> done);
void startOwnWatch(const std::string& access_token, const std::string& app_version,
                   Done<OwnWatchImpl, api::ShareFailure> done);

}  // namespace varno::app
