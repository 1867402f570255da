#pragma once
// The value codec of the core's half: the reader decodes an argument message, the writer builds a reply in the
// same encoding (see wire/value_reader.h).
#include <cstdint>
#include <string_view>

#include "calllayer/fault.h"
#include "wire/bytes.h"
#include "wire/value_reader.h"

namespace varno::calllayer {

// Decodes an argument message; whatever does not decode is a DecodeFault.
using Reader = ValueReader<DecodeFault>;

enum class Action : std::uint8_t { success = 0, failure = 1, fault = 3 };

class Writer {
 public:
  explicit Writer(Action action) { bytes_.push_back(static_cast<std::uint8_t>(action)); }

  void boolean(bool v) { bytes_.push_back(v ? 1 : 0); }
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v) { little(v, 2); }
  void u32(std::uint32_t v) { little(v, 4); }
  void i32(std::int32_t v) { little(static_cast<std::uint32_t>(v), 4); }
  void u64(std::uint64_t v) { little(v, 8); }
  void f32(float v);
  void text(std::string_view v);
  void bytes(ByteView v);
  // The count of a list; a list too long for an i32 count is a fault.
  void count(std::size_t n);

  [[nodiscard]] Bytes take() { return std::move(bytes_); }

 private:
  void little(std::uint64_t v, std::size_t n);

  Bytes bytes_;
};

// The fault reply of the fault being handled (call inside a catch block).
[[nodiscard]] Bytes fault_reply();

}  // namespace varno::calllayer
