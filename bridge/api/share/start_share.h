#pragma once
// Registering a share with the signalling server: an ordinary one, or one that answers an ask of another of the
// user's own devices, whose pairing secret the two device keys agree.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "api/share/share_handle.h"

namespace varno::api {

struct ShareStart {
  std::string server_url;
  std::string access_token;
  std::string platform;
  PeerInfo me;
};

[[nodiscard]] boost::asio::awaitable<std::expected<std::shared_ptr<ShareHandle>, ShareFailure>> start_plain_share(
    ShareStart start);

// Keys that are not 32 bytes fail with unexpected before anything is sent.
[[nodiscard]] boost::asio::awaitable<std::expected<std::shared_ptr<ShareHandle>, ShareFailure>> start_ask_share(
    ShareStart start, std::string ask_id, std::vector<std::uint8_t> own_private_key,
    std::vector<std::uint8_t> peer_public_key);

}  // namespace varno::api
