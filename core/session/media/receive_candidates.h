#pragma once
// The wait for the other side's Candidates during the media step.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include "session/session_error.h"
#include "session/signalling/signal_connection.h"

namespace varno::session::media {

// The next Candidates of the join, taken from the connection within `limit`; nothing when none came in time.
// Every other message is dropped, Candidates of another join too. The end of the connection, a broken server
// message and the server's Error fail as SignalConnection::receive says.
[[nodiscard]] boost::asio::awaitable<SessionResult<std::optional<v1::Candidates>>> receive_candidates(
    SignalConnection& signal, std::string join_id, std::chrono::milliseconds limit);

}  // namespace varno::session::media
