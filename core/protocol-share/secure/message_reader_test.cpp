#include "protocol-share/secure/message_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "protocol-share/control/codec.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/channel_test_support.h"

namespace varno::secure {
namespace {

namespace v1 = share::v1;
using test::ChannelPeers;

// A channel from the viewer to the sharer: raw payloads go in as records, messages come out.
struct MessageChannel {
  explicit MessageChannel(std::uint8_t channel) {
    auto opened = p.run(SecureChannel::open(p.viewer(), channel));
    auto accepted = p.run(SecureChannel::accept(p.sharer()));
    EXPECT_TRUE(opened && accepted);
    writer.emplace(std::move(*opened).into_writer());
    reader.emplace(std::move(*accepted).into_reader());
  }

  void send(wire::Bytes payload) { EXPECT_TRUE(p.run(writer->write(std::move(payload))).has_value()); }

  template <class Message>
  std::expected<Message, SecureError> read(std::size_t limit) {
    return p.run(reader->read_message<Message>(limit));
  }

  ChannelPeers p;
  std::optional<RecordWriter> writer;
  std::optional<MessageReader> reader;
};

wire::Bytes join(wire::Bytes a, const wire::Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A frame of one byte that no message decodes: field 1 with the unknown wire type 7.
const wire::Bytes undecodable{0x01, 0x0F};

v1::ControlMessage keyframe_request() {
  v1::ControlMessage m;
  m.mutable_keyframe_request();
  return m;
}

TEST(LengthDelimitedHeader, PrefixCases) {
  struct Case {
    const char* name;
    wire::Bytes buffer;
    std::size_t limit;
    std::expected<std::optional<std::size_t>, SecureError> header;
  };
  const auto too_large = std::unexpected(SecureError::protocol("message is too large"));
  const auto invalid = std::unexpected(SecureError::protocol("invalid message length"));
  const Case cases[] = {
      {"empty buffer", {}, 100, std::nullopt},
      {"one-byte prefix", {0x05}, 100, 6},
      {"prefix of the message without a body", {0x00}, 100, 1},
      {"prefix at the limit", {0x80, 0x80, 0x04}, 0x10000, 0x10003},
      {"prefix one above the limit", {0x81, 0x80, 0x04}, 0x10000, too_large},
      {"unfinished prefix", {0x80, 0x80}, 0x10000, std::nullopt},
      {"nine bytes of an unfinished varint", wire::Bytes(9, 0xFF), 0x10000, std::nullopt},
      {"ten bytes without the varint's end", wire::Bytes(10, 0xFF), 0x10000, invalid},
      {"ten-byte varint beyond 64 bits", join(wire::Bytes(9, 0xFF), {0x7F}), 0x10000, too_large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(length_delimited_header(c.buffer, c.limit), c.header);
  }
}

TEST(MessageReader, RefusesBadLengthPrefixes) {
  {
    MessageChannel ch(control_channel);
    ch.send(wire::Bytes(10, 0xFF));
    EXPECT_EQ(ch.read<v1::ControlMessage>(control_message_limit).error(),
              SecureError::protocol("invalid message length"));
  }
  {
    MessageChannel ch(control_channel);
    ch.send({0x81, 0x80, 0x04});  // 65,537
    EXPECT_EQ(ch.read<v1::ControlMessage>(control_message_limit).error(),
              SecureError::protocol("message is too large"));
  }
}

TEST(MessageReader, JoinsAMessageOverRecordsAndKeepsTheStartOfTheNext) {
  v1::ControlMessage big;
  big.mutable_hello()->add_codecs(std::string(20'000, 'h'));
  const wire::Bytes first = share::encode_length_delimited(big);
  const wire::Bytes second = share::encode_length_delimited(keyframe_request());
  ASSERT_GT(first.size(), 16'383u);

  MessageChannel ch(control_channel);
  // Two records: the whole first message and the second's first byte, then the rest of the second.
  ch.send(join(first, wire::Bytes(second.begin(), second.begin() + 1)));
  ch.send(wire::Bytes(second.begin() + 1, second.end()));
  auto one = ch.read<v1::ControlMessage>(control_message_limit);
  ASSERT_TRUE(one.has_value()) << one.error();
  EXPECT_EQ(one->hello().codecs(0).size(), 20'000u);
  auto two = ch.read<v1::ControlMessage>(control_message_limit);
  ASSERT_TRUE(two.has_value()) << two.error();
  EXPECT_TRUE(two->has_keyframe_request());
}

TEST(MessageReader, ControlAndInputSkipFramesThatDoNotDecodeOrHaveNoBody) {
  {
    MessageChannel ch(control_channel);
    ch.send(join(join(undecodable, {0x00}), share::encode_length_delimited(keyframe_request())));
    auto m = ch.read<v1::ControlMessage>(control_message_limit);
    ASSERT_TRUE(m.has_value()) << m.error();
    EXPECT_TRUE(m->has_keyframe_request());
  }
  {
    v1::InputMessage key;
    key.mutable_key()->set_usb_hid(4);
    MessageChannel ch(input_channel);
    ch.send(join(join(undecodable, {0x00}), share::encode_length_delimited(key)));
    auto m = ch.read<v1::InputMessage>(input_message_limit);
    ASSERT_TRUE(m.has_value()) << m.error();
    EXPECT_EQ(m->key().usb_hid(), 4u);
  }
}

TEST(MessageReader, ReadFrameHandsOverEachWholeFrameUndecoded) {
  MessageChannel ch(control_channel);
  const wire::Bytes second = share::encode_length_delimited(keyframe_request());
  ch.send(join(undecodable, wire::Bytes(second.begin(), second.begin() + 1)));
  ch.send(wire::Bytes(second.begin() + 1, second.end()));
  EXPECT_EQ(ch.p.run(ch.reader->read_frame(control_message_limit)), undecodable);
  EXPECT_EQ(ch.p.run(ch.reader->read_frame(control_message_limit)), second);
  EXPECT_FALSE(share::decode_control_framed(undecodable).has_value());
  auto empty = share::decode_control_framed(wire::Bytes{0x00});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->body_case(), v1::ControlMessage::BODY_NOT_SET);
}

// A frame that does not decode ends the read for every kind whose channel does not skip it.
template <class Message>
void expect_undecodable_fails(std::uint8_t channel, std::size_t limit, const char* text) {
  SCOPED_TRACE(text);
  MessageChannel ch(channel);
  ch.send(undecodable);
  EXPECT_EQ(ch.read<Message>(limit).error(), SecureError::protocol(text));
}

TEST(MessageReader, OtherKindsFailOnFramesThatDoNotDecode) {
  expect_undecodable_fails<v1::RefineTile>(refine_tile_channel, refine_tile_message_limit, "invalid refine message");
  expect_undecodable_fails<v1::ClipboardText>(clipboard_channel, clipboard_message_limit, "invalid clipboard message");
  expect_undecodable_fails<v1::FileChunk>(file_channel, file_chunk_message_limit, "invalid file message");
}

// Each kind takes a message of exactly its limit's prefix and refuses one byte more before reading it.
template <class Message>
void expect_limit(std::uint8_t channel, std::size_t limit) {
  SCOPED_TRACE(limit);
  MessageChannel ch(channel);
  wire::Bytes prefix;
  for (std::uint64_t n = limit + 1; n >= 0x80; n >>= 7) prefix.push_back(static_cast<std::uint8_t>(n | 0x80));
  prefix.push_back(static_cast<std::uint8_t>((limit + 1) >> (7 * prefix.size())));
  ch.send(prefix);
  EXPECT_EQ(ch.read<Message>(limit).error(), SecureError::protocol("message is too large"));
}

TEST(MessageReader, EachKindRefusesAMessageAboveItsLimit) {
  expect_limit<v1::ControlMessage>(control_channel, 0x10000);
  expect_limit<v1::InputMessage>(input_channel, 0x10000);
  expect_limit<v1::RefineTile>(refine_tile_channel, 0x100000);
  expect_limit<v1::ClipboardText>(clipboard_channel, 0x100010);
  expect_limit<v1::FileChunk>(file_channel, 0x10020);
  EXPECT_EQ(control_message_limit, 0x10000u);
  EXPECT_EQ(input_message_limit, 0x10000u);
  EXPECT_EQ(refine_tile_message_limit, 0x100000u);
  EXPECT_EQ(clipboard_message_limit, 0x100010u);
  EXPECT_EQ(file_chunk_message_limit, 0x10020u);
}

TEST(MessageReader, ClipboardTextAndFileDataLimits) {
  for (std::size_t length : {std::size_t{1'048'576}, std::size_t{1'048'577}}) {
    SCOPED_TRACE(length);
    v1::ClipboardText text;
    text.set_text(std::string(length, 't'));
    MessageChannel ch(clipboard_channel);
    ch.send(share::encode_length_delimited(text));
    auto m = ch.read<v1::ClipboardText>(clipboard_message_limit);
    if (length == 1'048'576) {
      ASSERT_TRUE(m.has_value()) << m.error();
      EXPECT_EQ(m->text().size(), length);
    } else {
      EXPECT_EQ(m.error(), SecureError::protocol("clipboard text is too long"));
    }
  }
  for (std::size_t length : {std::size_t{65'536}, std::size_t{65'537}}) {
    SCOPED_TRACE(length);
    v1::FileChunk chunk;
    chunk.set_data(std::string(length, 'd'));
    MessageChannel ch(file_channel);
    ch.send(share::encode_length_delimited(chunk));
    auto m = ch.read<v1::FileChunk>(file_chunk_message_limit);
    if (length == 65'536) {
      ASSERT_TRUE(m.has_value()) << m.error();
      EXPECT_EQ(m->data().size(), length);
    } else {
      EXPECT_EQ(m.error(), SecureError::protocol("file chunk is too long"));
    }
  }
}

TEST(MessageReader, PassesOnTheRecordReadersErrors) {
  MessageChannel ch(control_channel);
  ch.writer.reset();  // ends the stream
  auto m = ch.read<v1::ControlMessage>(control_message_limit);
  ASSERT_FALSE(m.has_value());
  EXPECT_EQ(m.error().kind(), SecureError::Kind::Io);
}

}  // namespace
}  // namespace varno::secure
