// Arbitrary bytes as the capture helper's commands stream: every command read passes its checks, and the
// core's writer gives back exactly the bytes it was read from.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "helper/helper_commands.h"
#include "wire/fail_fast.h"

namespace {

using namespace varno;
using namespace varno::service;
namespace c = host::helper_command;
namespace e = platform::input_event;

void require(bool ok) {
  if (!ok) wire::fail_fast("a fuzz check failed");
}

class MemoryReader : public ExactReader {
 public:
  MemoryReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::expected<void, host::PipeError> read_exact(std::span<std::uint8_t> into) override {
    if (size_ - at_ < into.size()) {
      at_ = size_;
      return std::unexpected(host::PipeError{host::PipeError::Kind::End, "end"});
    }
    if (!into.empty()) std::memcpy(into.data(), data_ + at_, into.size());
    at_ += into.size();
    return {};
  }
  std::size_t at() const { return at_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

bool unit(float f) { return f >= 0.0f && f <= 1.0f; }

void check(const host::HelperCommand& command) {
  if (const auto* input = std::get_if<c::Input>(&command)) {
    if (const auto* m = std::get_if<e::Move>(&input->event)) require(unit(m->x) && unit(m->y));
    if (const auto* b = std::get_if<e::Button>(&input->event)) require(b->button <= 2 && unit(b->x) && unit(b->y));
    if (const auto* w = std::get_if<e::Wheel>(&input->event))
      require(std::abs(w->horizontal) <= max_wheel_amount && std::abs(w->vertical) <= max_wheel_amount);
  } else if (const auto* r = std::get_if<c::Refine>(&command)) {
    require(r->request.width <= max_refine_side && r->request.height <= max_refine_side &&
            r->request.areas.size() <= max_refine_areas);
    for (const auto& a : r->request.areas)
      require(std::uint64_t{a.x} + a.width <= max_refine_side && std::uint64_t{a.y} + a.height <= max_refine_side);
  } else if (const auto* b = std::get_if<c::BitRate>(&command)) {
    require(b->permille >= 1 && b->permille <= 1000);
  } else if (const auto* d = std::get_if<c::DisplayAndPause>(&command)) {
    require(d->display != 0u);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryReader reader(data, size);
  for (;;) {
    const std::size_t start = reader.at();
    auto command = parse_helper_command(reader);
    if (!command) break;
    check(*command);
    const wire::Bytes again = host::encode_helper_command(*command);
    require(again.size() == reader.at() - start && std::memcmp(again.data(), data + start, again.size()) == 0);
  }
  return 0;
}
