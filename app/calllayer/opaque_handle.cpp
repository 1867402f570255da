#include "calllayer/opaque_handle.h"

#include <string>
#include <utility>

#include "calllayer/call_errors.h"

namespace varno::app {

OpaqueHandle::OpaqueHandle(OpaqueHandle&& other) noexcept
    : type_(other.type_), id_(std::exchange(other.id_, 0)), size_hint_(other.size_hint_) {}

OpaqueHandle& OpaqueHandle::operator=(OpaqueHandle&& other) noexcept {
  if (this != &other) {
    dispose();
    type_ = other.type_;
    id_ = std::exchange(other.id_, 0);
    size_hint_ = other.size_hint_;
  }
  return *this;
}

void OpaqueHandle::dispose() noexcept {
  if (const std::uint64_t id = std::exchange(id_, 0)) type_->decrement(id);
}

void OpaqueHandle::pass_handle(ArgumentBuffer& out) const {
  if (disposed()) throw CallSetupError(std::string("a ") + type_->type_name + " was used after being disposed");
  out.handle(id_, type_->increment);
}

}  // namespace varno::app
