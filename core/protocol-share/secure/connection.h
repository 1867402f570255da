#pragma once
// A peer connection once its media path is open: the media link together with the secure session of the peers.
// Channels open and are accepted through it, and video travels through it as sealed datagrams.
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>

#include "protocol-share/secure/secure_error.h"
#include "protocol-share/secure/session.h"
#include "transport/media_link.h"
#include "wire/bytes.h"

namespace varno::secure {

// What a datagram record adds to its payload: the nonce, the channel byte and the tag.
inline constexpr std::size_t datagram_record_overhead = record_nonce_len + 1 + record_tag_len;

// The largest payload whose datagram record fits one datagram of the link; 0 when not even an empty one fits.
[[nodiscard]] std::size_t datagram_payload_limit(const transport::MediaLink& link);

// A cheap handle: copies share the link and the session, so every task of the session can hold one. The link
// ends when the last copy lets it go; channels opened through it then stop carrying data.
class SecureConnection {
 public:
  SecureConnection(std::shared_ptr<transport::MediaLink> link, std::shared_ptr<SecureSession> session);

  const std::shared_ptr<transport::MediaLink>& link() const noexcept { return link_; }
  const std::shared_ptr<SecureSession>& session() const noexcept { return session_; }

  // Seals the payload as one datagram record of the channel byte (1 to 11) before returning, then hands the
  // record to the link. A datagram that the link drops on its way still counts as sent.
  [[nodiscard]] boost::asio::awaitable<std::expected<void, SecureError>> send_datagram(std::uint8_t channel,
                                                                                       wire::ByteView payload) const;
  // The next datagram that opens, passes the replay window and names a channel byte from 1 to 11; every other
  // datagram is dropped without a word. Only a failure of the link ends the wait.
  [[nodiscard]] boost::asio::awaitable<std::expected<MessageRecord, SecureError>> receive_datagram() const;

 private:
  std::shared_ptr<transport::MediaLink> link_;
  std::shared_ptr<SecureSession> session_;
};

}  // namespace varno::secure
