#include "protocol-vnc/rfb_connect.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "protocol-vnc/client_messages.h"
#include "protocol-vnc/clipboard_text.h"

namespace varno::vnc {

namespace net = boost::asio;
using net::ip::tcp;

namespace {

constexpr std::uint32_t max_handshake_text = 65'536;

class Exchange {
 public:
  explicit Exchange(std::shared_ptr<tcp::socket> socket) : socket_(std::move(socket)) {}

  // Waits until n bytes have arrived; they stay at the front of the buffer.
  net::awaitable<VncResult<wire::ByteView>> need(std::size_t n) {
    while (in_.size() < n) {
      const auto room = in_.prepare(std::max<std::size_t>(n - in_.size(), 4096));
      auto [ec, got] = co_await socket_->async_read_some(net::buffer(room.data(), room.size()),
                                                         net::as_tuple(net::use_awaitable));
      in_.commit(got);
      if (ec == net::error::eof) co_return vnc_fail(VncErrorKind::Io, "server closed the connection");
      if (ec) co_return vnc_fail(VncErrorKind::Io, ec.message());
    }
    co_return in_.available().first(n);
  }

  net::awaitable<VncResult<wire::Bytes>> take(std::size_t n) {
    auto b = co_await need(n);
    if (!b) co_return std::unexpected(b.error());
    wire::Bytes out(b->begin(), b->end());
    in_.consume(n);
    co_return out;
  }

  net::awaitable<VncResult<std::uint32_t>> u32() {
    auto b = co_await take(4);
    if (!b) co_return std::unexpected(b.error());
    co_return wire::read_be<std::uint32_t>(b->data());
  }

  net::awaitable<VncResult<std::uint8_t>> u8() {
    auto b = co_await take(1);
    if (!b) co_return std::unexpected(b.error());
    co_return (*b)[0];
  }

  // A 32-bit length and that many bytes, as UTF-8 with ill-formed sequences replaced.
  net::awaitable<VncResult<std::string>> text() {
    auto length = co_await u32();
    if (!length) co_return std::unexpected(length.error());
    if (*length > max_handshake_text) co_return protocol_fail("text too long");
    auto b = co_await take(*length);
    if (!b) co_return std::unexpected(b.error());
    co_return utf8_lossy(*b);
  }

  net::awaitable<VncResult<void>> send(wire::Bytes bytes) {
    auto [ec, n] = co_await net::async_write(*socket_, net::buffer(bytes), net::as_tuple(net::use_awaitable));
    if (ec) co_return vnc_fail(VncErrorKind::Io, ec.message());
    co_return VncResult<void>{};
  }

  InputBuffer& buffer() { return in_; }

 private:
  std::shared_ptr<tcp::socket> socket_;
  InputBuffer in_;
};

// SecurityResult: 0 is success; at 3.8 a refusal carries a reason.
net::awaitable<VncResult<void>> read_security_result(Exchange& x, int minor) {
  auto result = co_await x.u32();
  if (!result) co_return std::unexpected(result.error());
  if (*result == 0) co_return VncResult<void>{};
  if (minor < 8) co_return vnc_fail(VncErrorKind::SignInRefused, "wrong password");
  auto reason = co_await x.text();
  if (!reason) co_return std::unexpected(reason.error());
  co_return vnc_fail(VncErrorKind::SignInRefused, std::move(*reason));
}

net::awaitable<VncResult<void>> apple_sign_in(Exchange& x, const Credentials& c, const RandomFill& random) {
  auto head = co_await x.take(4);
  if (!head) co_return std::unexpected(head.error());
  AppleParameters a;
  a.generator = wire::read_be<std::uint16_t>(head->data());
  const std::uint16_t n = wire::read_be<std::uint16_t>(head->data() + 2);
  // The length is checked before reading: a length out of range must not make us wait for its bytes.
  if (n == 0 || n > 512) co_return protocol_fail("Apple sign-in parameters out of range");
  auto numbers = co_await x.take(2 * std::size_t{n});
  if (!numbers) co_return std::unexpected(numbers.error());
  a.modulus.assign(numbers->begin(), numbers->begin() + n);
  a.server_key.assign(numbers->begin() + n, numbers->end());
  auto response = apple_sign_in_response(a, c.user, c.password, random);
  if (!response) co_return std::unexpected(response.error());
  co_return co_await x.send(std::move(*response));
}

net::awaitable<VncResult<void>> authenticate(Exchange& x, int minor, std::uint8_t type, const Credentials& c,
                                             const RandomFill& random) {
  if (type == security_none) {
    if (minor < 8) co_return VncResult<void>{};
  } else if (type == security_vnc) {
    if (c.password.empty()) co_return vnc_fail(VncErrorKind::PasswordRequired, "password required");
    auto challenge = co_await x.take(16);
    if (!challenge) co_return std::unexpected(challenge.error());
    if (auto sent = co_await x.send(vnc_auth_response(c.password, *challenge)); !sent)
      co_return std::unexpected(sent.error());
  } else {
    if (c.user.empty()) co_return vnc_fail(VncErrorKind::UsernameRequired, "user name required");
    if (c.password.empty()) co_return vnc_fail(VncErrorKind::PasswordRequired, "password required");
    if (auto signed_in = co_await apple_sign_in(x, c, random); !signed_in) co_return std::unexpected(signed_in.error());
  }
  co_return co_await read_security_result(x, minor);
}

net::awaitable<VncResult<std::uint8_t>> negotiate_security(Exchange& x, int minor, const Credentials& c) {
  if (minor == 3) {
    auto type = co_await x.u32();
    if (!type) co_return std::unexpected(type.error());
    if (*type == 0) {
      auto reason = co_await x.text();
      if (!reason) co_return std::unexpected(reason.error());
      co_return vnc_fail(VncErrorKind::SignInRefused, std::move(*reason));
    }
    if (*type != security_none && *type != security_vnc && *type != security_apple)
      co_return vnc_fail(VncErrorKind::UnsupportedSecurity, "security type " + std::to_string(*type));
    co_return static_cast<std::uint8_t>(*type);
  }
  auto count = co_await x.u8();
  if (!count) co_return std::unexpected(count.error());
  if (*count == 0) {
    auto reason = co_await x.text();
    if (!reason) co_return std::unexpected(reason.error());
    co_return vnc_fail(VncErrorKind::SignInRefused, std::move(*reason));
  }
  auto offered = co_await x.take(*count);
  if (!offered) co_return std::unexpected(offered.error());
  auto chosen = choose_security(*offered, c);
  if (!chosen) co_return std::unexpected(chosen.error());
  if (auto sent = co_await x.send(wire::Bytes(1, *chosen)); !sent) co_return std::unexpected(sent.error());
  co_return *chosen;
}

}  // namespace

net::awaitable<VncResult<RfbSession>> rfb_connect(std::shared_ptr<tcp::socket> socket, Credentials credentials,
                                                  RandomFill random) {
  Exchange x(socket);
  auto line = co_await x.take(12);
  if (!line) co_return std::unexpected(line.error());
  auto minor = parse_version_line(*line);
  if (!minor) co_return std::unexpected(minor.error());
  if (auto sent = co_await x.send(version_answer(*minor)); !sent) co_return std::unexpected(sent.error());

  auto type = co_await negotiate_security(x, *minor, credentials);
  if (!type) co_return std::unexpected(type.error());
  if (auto ok = co_await authenticate(x, *minor, *type, credentials, random); !ok) co_return std::unexpected(ok.error());

  if (auto sent = co_await x.send(wire::Bytes(1, 1)); !sent) co_return std::unexpected(sent.error());  // shared session
  auto size = co_await x.take(4);
  if (!size) co_return std::unexpected(size.error());
  const std::uint16_t width = wire::read_be<std::uint16_t>(size->data());
  const std::uint16_t height = wire::read_be<std::uint16_t>(size->data() + 2);
  if (!screen_size_allowed(width, height)) co_return protocol_fail("screen size out of range");
  if (auto format = co_await x.take(16); !format) co_return std::unexpected(format.error());
  auto name = co_await x.text();
  if (!name) co_return std::unexpected(name.error());

  wire::Bytes setup = set_pixel_format_message();
  const wire::Bytes encodings = set_encodings_message();
  setup.insert(setup.end(), encodings.begin(), encodings.end());
  if (auto sent = co_await x.send(std::move(setup)); !sent) co_return std::unexpected(sent.error());

  auto screen_size = std::make_shared<std::atomic<std::uint32_t>>(pack_size(width, height));
  auto client = std::make_unique<VncClient>(std::move(socket), std::move(x.buffer()), width, height, screen_size);
  co_return RfbSession{std::move(client), std::move(*name), std::move(screen_size)};
}

}  // namespace varno::vnc
