#include "wire/proto_strict.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>

#include <climits>
#include <optional>

#include "wire/utf8.h"

namespace varno::wire {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

enum WireType : int { varint = 0, fixed64 = 1, length = 2, group_start = 3, group_end = 4, fixed32 = 5 };

class Reader {
 public:
  explicit Reader(ByteView in) : in_(in) {}

  bool done() const { return pos_ == in_.size(); }

  std::optional<std::uint64_t> read_varint() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 70; shift += 7) {
      if (pos_ == in_.size()) return std::nullopt;
      const std::uint8_t b = in_[pos_++];
      if (shift == 63 && b > 1) return std::nullopt;
      v |= std::uint64_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) return v;
    }
    return std::nullopt;
  }

  std::optional<ByteView> take(std::uint64_t n) {
    if (n > in_.size() - pos_) return std::nullopt;
    auto out = in_.subspan(pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return out;
  }

 private:
  ByteView in_;
  std::size_t pos_ = 0;
};

int natural_wire_type(const FieldDescriptor& f) {
  switch (f.type()) {
    case FieldDescriptor::TYPE_DOUBLE:
    case FieldDescriptor::TYPE_FIXED64:
    case FieldDescriptor::TYPE_SFIXED64:
      return fixed64;
    case FieldDescriptor::TYPE_FLOAT:
    case FieldDescriptor::TYPE_FIXED32:
    case FieldDescriptor::TYPE_SFIXED32:
      return fixed32;
    case FieldDescriptor::TYPE_STRING:
    case FieldDescriptor::TYPE_BYTES:
    case FieldDescriptor::TYPE_MESSAGE:
      return length;
    case FieldDescriptor::TYPE_GROUP:
      return group_start;
    default:
      return varint;
  }
}

bool check_packed(ByteView run, int element_wire_type) {
  if (element_wire_type == fixed32) return run.size() % 4 == 0;
  if (element_wire_type == fixed64) return run.size() % 8 == 0;
  Reader r(run);
  while (!r.done())
    if (!r.read_varint()) return false;
  return true;
}

// Walks fields until the input ends or, inside a group, until the end key of `open_group`.
bool check_fields(Reader& r, const Descriptor* type, int budget, std::optional<std::uint32_t> open_group);

bool skip_value(Reader& r, int wire_type, std::uint32_t number, int budget) {
  switch (wire_type) {
    case varint:
      return r.read_varint().has_value();
    case fixed64:
      return r.take(8).has_value();
    case fixed32:
      return r.take(4).has_value();
    case length: {
      auto n = r.read_varint();
      return n && r.take(*n);
    }
    case group_start:
      if (budget == 0) return false;
      return check_fields(r, nullptr, budget - 1, number);
    default:
      return false;
  }
}

bool check_known(Reader& r, const FieldDescriptor& f, int wire_type, int budget) {
  const int natural = natural_wire_type(f);
  if (wire_type != natural) {
    const bool packed_run = f.is_packable() && wire_type == length;
    if (!packed_run) return false;
    auto n = r.read_varint();
    if (!n) return false;
    auto run = r.take(*n);
    return run && check_packed(*run, natural);
  }
  if (f.type() == FieldDescriptor::TYPE_GROUP) {
    if (budget == 0) return false;
    return check_fields(r, f.message_type(), budget - 1, static_cast<std::uint32_t>(f.number()));
  }
  if (natural != length) return skip_value(r, wire_type, static_cast<std::uint32_t>(f.number()), budget);
  auto n = r.read_varint();
  if (!n) return false;
  auto body = r.take(*n);
  if (!body) return false;
  if (f.type() == FieldDescriptor::TYPE_STRING) return is_utf8(*body);
  if (f.type() == FieldDescriptor::TYPE_MESSAGE) {
    if (budget == 0) return false;
    Reader inner(*body);
    return check_fields(inner, f.message_type(), budget - 1, std::nullopt);
  }
  return true;
}

bool check_fields(Reader& r, const Descriptor* type, int budget, std::optional<std::uint32_t> open_group) {
  while (!r.done()) {
    auto key = r.read_varint();
    if (!key || *key > 0xFFFFFFFFu) return false;
    const auto number = static_cast<std::uint32_t>(*key >> 3);
    const int wire_type = static_cast<int>(*key & 7);
    if (number == 0 || wire_type > fixed32) return false;
    if (wire_type == group_end) return open_group == number;
    const FieldDescriptor* f = type ? type->FindFieldByNumber(static_cast<int>(number)) : nullptr;
    const bool ok = f ? check_known(r, *f, wire_type, budget) : skip_value(r, wire_type, number, budget);
    if (!ok) return false;
  }
  return !open_group;  // a group must end before its message does
}

}  // namespace

bool check_encoding(ByteView bytes, const Descriptor& type, int budget) {
  Reader r(bytes);
  return check_fields(r, &type, budget, std::nullopt);
}

bool strict_merge(ByteView bytes, google::protobuf::Message& into, int budget) {
  if (bytes.size() > INT_MAX || !check_encoding(bytes, *into.GetDescriptor(), budget)) return false;
  google::protobuf::io::CodedInputStream in(bytes.data(), static_cast<int>(bytes.size()));
  // The walk above already enforced our own nesting budget; the library's must not refuse less.
  in.SetRecursionLimit(bare_budget + 2);
  if (!into.MergePartialFromCodedStream(&in) || !in.ConsumedEntireMessage()) return false;
  into.DiscardUnknownFields();
  return true;
}

bool split_length_delimited(ByteView in, ByteView& body, ByteView& rest) {
  Reader r(in);
  auto n = r.read_varint();
  if (!n || *n > in.size()) return false;
  auto b = r.take(*n);
  if (!b) return false;
  body = *b;
  rest = in.subspan(static_cast<std::size_t>(b->data() + b->size() - in.data()));
  return true;
}

void append_length_delimited(Bytes& out, ByteView body) {
  std::uint64_t n = body.size();
  while (n >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(n | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(n));
  out.insert(out.end(), body.begin(), body.end());
}

void append_message(Bytes& out, const google::protobuf::Message& message) {
  const std::size_t at = out.size();
  out.resize(at + message.ByteSizeLong());
  message.SerializeWithCachedSizesToArray(out.data() + at);
}

}  // namespace varno::wire
