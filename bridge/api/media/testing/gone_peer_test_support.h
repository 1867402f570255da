#pragma once
// For tests: a control sender whose peer is gone, so that every send fails as on a closed connection.
#include <memory>

#include "protocol-share/secure/shared_control_sender.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/paired_sessions.h"
#include "protocol-share/secure/shared_stream.h"

namespace varno::media_api::test {

class GoneStream : public transport::LinkStream {
 public:
  boost::asio::awaitable<wire::IoResult<std::size_t>> read(std::span<std::uint8_t>) override { co_return 0; }
  boost::asio::awaitable<wire::IoResult<std::size_t>> write(wire::ByteView) override {
    co_return std::unexpected(wire::IoError{wire::IoErrorKind::ConnectionAborted, "peer is gone"});
  }
  boost::asio::awaitable<wire::IoResult<void>> flush() override { co_return wire::IoResult<void>{}; }
  boost::asio::awaitable<wire::IoResult<void>> shutdown() override { co_return wire::IoResult<void>{}; }
};

inline std::shared_ptr<secure::SharedControlSender> gone_peer_sender() {
  auto stream = std::make_shared<secure::SharedStream>(std::make_unique<GoneStream>());
  return std::make_shared<secure::SharedControlSender>(
      secure::RecordWriter(stream, varno::test::paired_sessions("gone").sharer, 0, secure::control_channel));
}

}  // namespace varno::media_api::test
