#pragma once
// The channels that the peer opens on a session's media link once the control channel is up.
//
// One accept loop takes every new stream, reads its announcement and sorts it by channel byte into a queue;
// the session's tasks each take their channel from the queue of its byte: input (4), refinement tiles (3),
// clipboard (10) and files (11). Streams announcing any other byte are closed. Created by the sharer's and
// the viewer's set-up right after the control channel exists, and shared by reference counting between the
// session and the tasks that take channels; dropping the last reference aborts the accept loop and closes
// every channel still queued.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/strand.hpp>

#include <cstdint>
#include <expected>
#include <memory>

#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/connection.h"
#include "protocol-share/secure/secure_error.h"
#include "session/file_chunk_queue.h"

namespace varno::session {

// Whether the peer may drive this machine's pointer and keyboard: only then is an input channel of the peer
// taken. The sharer's set takes it when it granted the viewer control; the viewer's set never does.
enum class PeerInput : std::uint8_t { refused, accepted };

class SessionChannels {
 public:
  // Starts the accept loop on the executor and returns at once.
  [[nodiscard]] static std::shared_ptr<SessionChannels> start(boost::asio::any_io_executor executor,
                                                              SecureConnection connection, PeerInput input);
  ~SessionChannels();
  SessionChannels(const SessionChannels&) = delete;
  SessionChannels& operator=(const SessionChannels&) = delete;

  // The next channel that the peer opened with the byte, each handed to one caller, in the order the peer
  // opened them. A byte that this set never hands out fails at once with Protocol "channel is never accepted";
  // once the accept loop ended or the set was dropped, and the byte's queue is empty, Io "connection aborted".
  // The wait holds no reference to the set.
  [[nodiscard]] boost::asio::awaitable<std::expected<SecureChannel, SecureError>> accept(std::uint8_t channel);

  struct Queues;

 private:
  SessionChannels(boost::asio::strand<boost::asio::any_io_executor> strand, std::shared_ptr<Queues> queues,
                  PeerInput input);

  boost::asio::strand<boost::asio::any_io_executor> strand_;
  std::shared_ptr<Queues> queues_;
  std::shared_ptr<boost::asio::cancellation_signal> stop_loop_;
  PeerInput input_;
};

// Reads the file chunks of the peer's file channel (11) in order and hands them to the file session through
// the chunk queue; started as a detached task only when both sides allow files. It ends quietly, dropping its
// end of the queue, when the channel cannot be taken, a record or message is refused ("message is too large",
// "invalid file message", "file chunk is too long", a sequence out of step), the stream ends, or the file
// session dropped its end of the queue.
void start_file_channel_receiver(boost::asio::any_io_executor executor, std::shared_ptr<SessionChannels> channels,
                                 FileChunkQueue::Sender chunks);

}  // namespace varno::session
