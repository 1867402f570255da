// Arbitrary bytes as a request on the service's socket, from a trusted caller or not (the first byte decides).
// A request that is read has the form its command demands, and an untrusted caller's bytes after the command
// byte are never read.
#include <cstring>

#include "daemon/service_requests.h"
#include "helper/helper_main.h"
#include "wire/fail_fast.h"

namespace {

using namespace varno;
using namespace varno::service;

void require(bool ok) {
  if (!ok) wire::fail_fast("a fuzz check failed");
}

class MemoryStream : public RequestStream {
 public:
  MemoryStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::expected<std::size_t, platform::LocalPipeError> read_some(std::span<std::uint8_t> into) override {
    const std::size_t n = std::min(into.size(), size_ - at_);
    if (n > 0) std::memcpy(into.data(), data_ + at_, n);
    at_ += n;
    return n;
  }
  std::size_t read() const { return at_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool trusted = (data[0] & 1) != 0;
  MemoryStream in(data + 1, size - 1);
  bool asked = false;
  const auto request = read_service_request(in, [&] {
    asked = true;
    return trusted;
  });
  if (asked && !trusted) require(in.read() == 1);
  if (!request) return 0;
  if (const auto* start = std::get_if<request::StartHelper>(&*request)) {
    require(trusted && is_helper_token(start->token) && in.read() == 33);
  } else if (const auto* install = std::get_if<request::InstallUpdate>(&*request)) {
    require(trusted && install->size >= 1 && install->size <= platform::max_installer_bytes && in.read() == 5);
  } else if (const auto* query = std::get_if<request::TrustQuery>(&*request)) {
    require(query->trusted == trusted && in.read() == 1);
  } else {
    require(in.read() == 1);
  }
  return 0;
}
