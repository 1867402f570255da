#pragma once
// The value codec of the core's half: the reader decodes an argument message, the writer builds a reply in the
// same encoding (see wire/value_reader.h and wire/value_writer.h).
#include <cstdint>
#include <string_view>

#include "calllayer/fault.h"
#include "wire/bytes.h"
#include "wire/value_reader.h"
#include "wire/value_writer.h"

namespace varno::calllayer {

// Decodes an argument message; whatever does not decode is a DecodeFault.
using Reader = wire::ValueReader<DecodeFault>;

enum class Action : std::uint8_t { success = 0, failure = 1, fault = 3 };

// Builds a reply; a list too long for its count is a fault.
class Writer : public wire::ValueWriter<Writer, Fault> {
 public:
  explicit Writer(Action action) { bytes_.push_back(static_cast<std::uint8_t>(action)); }

  [[nodiscard]] wire::Bytes take() { return std::move(bytes_); }

 private:
  friend wire::ValueWriter<Writer, Fault>;
  void append(const std::uint8_t* data, std::size_t n) { bytes_.insert(bytes_.end(), data, data + n); }

  wire::Bytes bytes_;
};

// The fault reply of the fault being handled (call inside a catch block).
[[nodiscard]] wire::Bytes fault_reply();

}  // namespace varno::calllayer
