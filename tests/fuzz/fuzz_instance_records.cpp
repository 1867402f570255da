// Arbitrary bytes as what a later start of the program sends the first over the local socket, arriving in pieces
// whose sizes the first byte picks. A link taken holds at most the record limit; nothing is read after a broken
// record; and the same bytes in one piece give the same records.
#include <vector>

#include "instance_records.h"
#include "wire/fail_fast.h"

namespace {

using varno::runner::RecordReader;

// The records read until the stream ends or breaks, as their kinds and link texts.
std::vector<QString> records(const QByteArray& bytes, qsizetype piece) {
  RecordReader reader;
  std::vector<QString> out;
  for (qsizetype at = 0; at < bytes.size(); at += piece) {
    reader.feed(bytes.mid(at, piece));
    while (auto record = reader.next()) {
      if (const auto* link = std::get_if<RecordReader::Link>(&*record)) {
        // UTF-8 never takes fewer bytes than the text has UTF-16 units.
        if (link->text.size() > qsizetype(varno::runner::max_link_bytes))
          varno::wire::fail_fast("a link above the record limit was taken");
        out.push_back(QStringLiteral("link ") + link->text);
      } else if (std::holds_alternative<RecordReader::RefusedLink>(*record)) {
        out.push_back(QStringLiteral("refused"));
      } else if (std::holds_alternative<RecordReader::Front>(*record)) {
        out.push_back(QStringLiteral("front"));
      } else {
        out.push_back(QStringLiteral("broken"));
        return out;
      }
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const qsizetype piece = 1 + data[0] % 64;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  if (records(bytes, piece) != records(bytes, qMax<qsizetype>(bytes.size(), 1)))
    varno::wire::fail_fast("the records depend on how the bytes arrive");
  return 0;
}
