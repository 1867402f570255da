#pragma once
// A call's argument message, written straight into a buffer in the core's memory: it starts at 8 bytes and,
// whenever an append of n bytes finds position + n reaching the capacity, grows to the larger of twice the
// capacity and position + n. It is handed over exactly once; one never handed over is freed.
#include <cstdint>

#include "calllayer/call_errors.h"
#include "calllayer/core_exports.h"
#include "wire/value_writer.h"

namespace varno::app {

class ArgumentBuffer : public wire::ValueWriter<ArgumentBuffer, CallSetupError> {
 public:
  explicit ArgumentBuffer(const CoreExports& core);
  ArgumentBuffer(const ArgumentBuffer&) = delete;
  ArgumentBuffer& operator=(const ArgumentBuffer&) = delete;
  ~ArgumentBuffer();

  // A handle argument: its id, and the reference the call takes, counted up when the buffer is handed over.
  void handle(std::uint64_t id, void (*increment)(std::uint64_t));

  struct Given {
    std::uint8_t* address;
    std::int32_t capacity;
    std::int32_t length;
  };
  // The buffer for a dispatcher; the core owns it from here on.
  [[nodiscard]] Given hand_over();

  [[nodiscard]] std::int32_t capacity() const noexcept { return capacity_; }

 private:
  friend wire::ValueWriter<ArgumentBuffer, CallSetupError>;
  void append(const std::uint8_t* data, std::size_t n);

  const CoreExports& core_;
  std::uint8_t* address_;
  std::int32_t capacity_ = 8;
  std::int32_t position_ = 0;
  bool given_ = false;
  std::uint64_t handle_id_ = 0;
  void (*count_up_)(std::uint64_t) = nullptr;
};

}  // namespace varno::app
