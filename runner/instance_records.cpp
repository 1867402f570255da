#include "instance_records.h"

#include <QtEndian>

namespace varno::runner {
namespace {

QByteArray header(std::uint32_t tag, std::uint32_t length) {
  QByteArray out(8, '\0');
  qToBigEndian(tag, out.data());
  qToBigEndian(length, out.data() + 4);
  return out;
}

}  // namespace

QByteArray link_record(const QByteArray& link) {
  return header(link_tag, std::uint32_t(link.size())) + link;
}

QByteArray front_record() { return header(front_tag, 0); }

std::optional<RecordReader::Record> RecordReader::next() {
  if (skipping_ > 0) {
    const auto dropped = std::min<std::uint64_t>(skipping_, std::uint64_t(buffer_.size()));
    buffer_.remove(0, qsizetype(dropped));
    skipping_ -= dropped;
    if (skipping_ > 0) return std::nullopt;
    return RefusedLink{};
  }
  if (buffer_.size() < 8) return std::nullopt;
  const auto tag = qFromBigEndian<std::uint32_t>(buffer_.constData());
  const auto length = qFromBigEndian<std::uint32_t>(buffer_.constData() + 4);
  if (tag == front_tag && length == 0) {
    buffer_.remove(0, 8);
    return Front{};
  }
  if (tag != link_tag) return Broken{};
  if (length > max_link_bytes) {
    buffer_.remove(0, 8);
    skipping_ = length;
    return next();
  }
  if (std::uint64_t(buffer_.size()) < 8 + std::uint64_t(length)) return std::nullopt;
  QString text = QString::fromUtf8(buffer_.constData() + 8, qsizetype(length));
  buffer_.remove(0, 8 + qsizetype(length));
  return Link{std::move(text)};
}

}  // namespace varno::runner
