#pragma once
// What a second start of the program tells the first over the local socket. Each record is a 4-byte tag and a
// 4-byte length, both big-endian, then that many bytes:
//   "VarN" (0x5661724E): a join link, UTF-8 without a terminating NUL; the first instance answers one byte, 1 when
//                        it took the record and 0 when it refused it;
//   "VarF" (0x56617246): bring the window to the front; no bytes, no answer.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace varno::runner {

inline constexpr std::uint32_t link_tag = 0x5661724E;
inline constexpr std::uint32_t front_tag = 0x56617246;
// The first instance takes links of at most this many bytes.
inline constexpr std::uint32_t max_link_bytes = 4096;

[[nodiscard]] QByteArray link_record(const QByteArray& link);
[[nodiscard]] QByteArray front_record();

// Reads records from a stream of bytes as they arrive. A link record above the limit is skipped without keeping
// its bytes; a record of an unknown tag ends the stream.
class RecordReader {
 public:
  struct Link { QString text; };     // a link record that was taken
  struct RefusedLink {};             // a link record above the limit
  struct Front {};
  struct Broken {};                  // unknown tag: the connection should be closed
  using Record = std::variant<Link, RefusedLink, Front, Broken>;

  void feed(const QByteArray& bytes) { buffer_.append(bytes); }
  // The next whole record, or none until more bytes arrive.
  [[nodiscard]] std::optional<Record> next();

 private:
  QByteArray buffer_;
  std::uint64_t skipping_ = 0;  // bytes of a refused record still to drop
};

}  // namespace varno::runner
