#pragma once
// Joining a share: by the code or link the user gave, or by asking one of the user's own devices, whose pairing
// secret the two device keys agree. The join pairs with the sharer and learns who it is; access is asked for
// separately.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "api/join/join_handle.h"

namespace varno::api {

struct JoinStart {
  std::string server_url;
  std::string access_token;
  std::string platform;
  std::string app_version;
};

[[nodiscard]] boost::asio::awaitable<std::expected<std::shared_ptr<JoinHandle>, ShareFailure>> join_by_code_or_link(
    JoinStart start, std::string code_or_link);

// Keys that are not 32 bytes fail with unexpected before anything is opened.
[[nodiscard]] boost::asio::awaitable<std::expected<std::shared_ptr<JoinHandle>, ShareFailure>> join_own_device(
    JoinStart start, std::string device_id, std::vector<std::uint8_t> private_key,
    std::vector<std::uint8_t> device_key);

}  // namespace varno::api
