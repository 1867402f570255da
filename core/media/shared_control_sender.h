#pragma once
// The write half of a session's control channel, shared by every task that sends control messages. An
// asynchronous lock keeps each sender's messages, or group of messages, whole and in order.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include <expected>
#include <vector>

#include "protocol-share/secure/record_stream.h"
#include "protocol-share/secure/secure_error.h"
#include "varno/share/v1/control.pb.h"

namespace varno {

class SharedControlSender {
 public:
  SharedControlSender(boost::asio::any_io_executor executor, RecordWriter writer);

  // Sends the messages in order while holding the lock; the first failed send ends the group with its error.
  // The owner keeps this object alive until the wait completes.
  [[nodiscard]] boost::asio::awaitable<std::expected<void, SecureError>> send(
      std::vector<share::v1::ControlMessage> messages);

 private:
  // Holding the lock is having the channel's one slot filled.
  boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> lock_;
  RecordWriter writer_;
};

}  // namespace varno
