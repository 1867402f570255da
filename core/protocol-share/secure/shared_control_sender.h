#pragma once
// The write half of a session's control channel, shared by every task that sends control messages. An
// asynchronous lock keeps each sender's messages, or group of messages, whole and in order. Senders may run on
// any thread.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <vector>

#include "async/lock.h"
#include "protocol-share/secure/record_stream.h"
#include "protocol-share/secure/secure_error.h"
#include "varno/share/v1/control.pb.h"

namespace varno::secure {

class SharedControlSender {
 public:
  explicit SharedControlSender(RecordWriter writer);

  // Sends the messages in order while holding the lock; the first failed send ends the group with its error; a
  // cancelled wait for the lock ends with operation_aborted, as a cancelled socket operation does. The owner keeps
  // this object alive until the wait completes.
  [[nodiscard]] boost::asio::awaitable<std::expected<void, SecureError>> send(
      std::vector<share::v1::ControlMessage> messages);

 private:
  async::Lock lock_;
  RecordWriter writer_;
};

}  // namespace varno::secure
