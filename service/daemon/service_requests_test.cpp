// The service's request reader: what each command needs, and that an untrusted caller's bytes after the command
// byte are never read.
#include "daemon/service_requests.h"

#include <gtest/gtest.h>

#include <cstring>

namespace varno::service {
namespace {

class MemoryStream : public RequestStream {
 public:
  explicit MemoryStream(wire::Bytes b) : bytes_(std::move(b)) {}
  std::expected<std::size_t, platform::LocalPipeError> read_some(std::span<std::uint8_t> into) override {
    const std::size_t n = std::min(into.size(), bytes_.size() - at_);
    if (n > 0) std::memcpy(into.data(), bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  std::size_t read() const { return at_; }

 private:
  wire::Bytes bytes_;
  std::size_t at_ = 0;
};

wire::Bytes bytes(std::string_view text) { return wire::Bytes(text.begin(), text.end()); }
wire::Bytes with(wire::Bytes head, const wire::Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(ServiceRequests, EachCommandTakesWhatItNeedsAndNoMore) {
  const std::string token = "0123456789abcdefABCDEF0123456789";
  enum class Expect { refused, start, sas, trusted, untrusted, install };
  struct Case {
    const char* name;
    wire::Bytes request;
    bool trusted;
    Expect expect;
    std::size_t read;  // bytes taken from the stream
  };
  const auto cases = std::to_array<Case>({
      {"nothing sent", {}, true, Expect::refused, 0},
      {"command 0", {0}, true, Expect::refused, 1},
      {"command 5", {5, 1}, true, Expect::refused, 1},
      {"start helper", with({1}, bytes(token)), true, Expect::start, 33},
      {"start helper with 31 bytes", with({1}, bytes(token.substr(1))), true, Expect::refused, 32},
      {"token with a g", with({1}, bytes("g" + token.substr(1))), true, Expect::refused, 33},
      {"token with a blank", with({1}, bytes(" " + token.substr(1))), true, Expect::refused, 33},
      {"token with a byte above ASCII", with({1, 0xC3, 0xA9}, bytes(token.substr(2))), true, Expect::refused, 33},
      {"untrusted start: the token is not read", with({1}, bytes(token)), false, Expect::refused, 1},
      {"Ctrl+Alt+Del", {2, 9}, false, Expect::sas, 1},
      {"trust query, trusted", {3}, true, Expect::trusted, 1},
      {"trust query, not trusted", {3}, false, Expect::untrusted, 1},
      {"install of 0 bytes", {4, 0, 0, 0, 0}, true, Expect::refused, 5},
      {"install of 2^28 + 1 bytes", {4, 1, 0, 0, 0x10}, true, Expect::refused, 5},
      {"install of 2^28 bytes", {4, 0, 0, 0, 0x10}, true, Expect::install, 5},
      {"install with a short length", {4, 1, 0}, true, Expect::refused, 3},
      {"untrusted install: the length is not read", {4, 1, 0, 0, 0}, false, Expect::refused, 1},
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream in(c.request);
    const auto r = read_service_request(in, [&] { return c.trusted; });
    EXPECT_EQ(in.read(), c.read);
    switch (c.expect) {
      case Expect::refused: EXPECT_FALSE(r); break;
      case Expect::start:
        ASSERT_TRUE(r && std::holds_alternative<request::StartHelper>(*r));
        EXPECT_EQ(std::get<request::StartHelper>(*r).token, token);  // case kept
        break;
      case Expect::sas: EXPECT_TRUE(r && std::holds_alternative<request::SecureAttention>(*r)); break;
      case Expect::trusted:
      case Expect::untrusted:
        ASSERT_TRUE(r && std::holds_alternative<request::TrustQuery>(*r));
        EXPECT_EQ(std::get<request::TrustQuery>(*r).trusted, c.expect == Expect::trusted);
        break;
      case Expect::install:
        ASSERT_TRUE(r && std::holds_alternative<request::InstallUpdate>(*r));
        EXPECT_EQ(std::get<request::InstallUpdate>(*r).size, 0x10000000u);
        break;
    }
  }
}

}  // namespace
}  // namespace varno::service
