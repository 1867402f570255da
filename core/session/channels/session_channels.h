#pragma once
// The channels that the peer opens on a session's media link once the control channel is up.
//
// One accept loop takes every new stream, reads its announcement and sorts it by channel byte into a queue;
// the session's tasks each take their channel from the queue of its byte: input (4), refinement tiles (3),
// clipboard (10) and files (11). Streams announcing any other byte are closed. Created by the sharer's and
// the viewer's set-up right after the control channel exists, and shared by reference counting between the
// session and the tasks that take channels; dropping the last reference stops the set's tasks and closes every
// channel still queued.
//
// The accept loop runs in the set's task group and ends with the set.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>

#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/connection.h"
#include "protocol-share/secure/secure_error.h"
#include "async/task_group.h"

namespace varno::session::inline channels {

// Whether the peer may drive this machine's pointer and keyboard: only then is an input channel of the peer
// taken. The sharer's set takes it when it granted the viewer control; the viewer's set never does.
enum class PeerInput : std::uint8_t { refused, accepted };

class SessionChannels {
 public:
  // Starts the accept loop on the executor and returns at once.
  [[nodiscard]] static std::shared_ptr<SessionChannels> start(boost::asio::any_io_executor executor,
                                                              secure::SecureConnection connection, PeerInput input);
  ~SessionChannels();
  SessionChannels(const SessionChannels&) = delete;
  SessionChannels& operator=(const SessionChannels&) = delete;

  // The next channel that the peer opened with the byte, each handed to one caller, in the order the peer
  // opened them. A byte that this set never hands out fails at once with Protocol "channel is never accepted";
  // once the accept loop ended or the set was dropped, and the byte's queue is empty, Io "connection aborted".
  // The wait holds no reference to the set.
  [[nodiscard]] boost::asio::awaitable<std::expected<secure::SecureChannel, secure::SecureError>> accept(
      std::uint8_t channel);

  struct Queues;

 private:
  SessionChannels(async::TaskGroup tasks, std::shared_ptr<Queues> queues, PeerInput input);

  async::TaskGroup tasks_;
  std::shared_ptr<Queues> queues_;
  PeerInput input_;
};

}  // namespace varno::session::channels
