#pragma once
// A counted reference to a core object (a share, a join, a VNC session, a session's file transfer, the watch
// on the user's own devices). Each handle object owns one reference and gives it back when it is disposed or
// destroyed; a call that passes it takes one more for as long as the call is in flight. Handles are moved,
// never copied.
#include <cstdint>

#include "calllayer/argument_buffer.h"
#include "calllayer/core_exports.h"

namespace varno::app {

class OpaqueHandle {
 public:
  OpaqueHandle(const HandleTypeFunctions& type, std::uint64_t id, std::int32_t size_hint) noexcept
      : type_(&type), id_(id), size_hint_(size_hint) {}
  OpaqueHandle(OpaqueHandle&& other) noexcept;
  OpaqueHandle& operator=(OpaqueHandle&& other) noexcept;
  ~OpaqueHandle() { dispose(); }

  // Gives the reference back; later calls with this handle fail without reaching the core.
  void dispose() noexcept;
  [[nodiscard]] bool disposed() const noexcept { return id_ == 0; }
  [[nodiscard]] std::uint64_t id() const noexcept { return id_; }
  // What the core's object occupies, as the core reported it.
  [[nodiscard]] std::int32_t size_hint() const noexcept { return size_hint_; }

 protected:
  // Writes the handle as a call's first argument, with the call's own reference.
  void pass_handle(ArgumentBuffer& out) const;

 private:
  const HandleTypeFunctions* type_;
  std::uint64_t id_;
  std::int32_t size_hint_;
};

}  // namespace varno::app
