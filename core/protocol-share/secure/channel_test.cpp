#include "protocol-share/secure/channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/channel_test_support.h"

namespace varno::secure {
namespace {

namespace net = boost::asio;
using test::ChannelPeers;

struct SeenRecord {
  std::uint64_t sequence;
  std::uint8_t channel;
  std::size_t length;  // L
  std::size_t payload;
  bool operator==(const SeenRecord&) const = default;
};

// Everything that arrives on a raw stream until its end.
net::awaitable<wire::Bytes> read_to_end(std::unique_ptr<transport::LinkStream> stream) {
  wire::Bytes all;
  std::uint8_t buffer[4096];
  for (;;) {
    auto n = co_await stream->read(buffer);
    EXPECT_TRUE(n.has_value());
    if (!n || *n == 0) co_return all;
    all.insert(all.end(), buffer, buffer + *n);
  }
}

// Splits raw stream bytes into records and opens each with `session`.
std::vector<SeenRecord> open_records(wire::ByteView bytes, SecureSession& session) {
  std::vector<SeenRecord> seen;
  while (bytes.size() >= 2) {
    const std::size_t length = wire::read_be<std::uint16_t>(bytes.data());
    EXPECT_LE(2 + length, bytes.size());
    auto record = session.open_stream_record(bytes.subspan(2, length));
    EXPECT_TRUE(record.has_value());
    if (!record) break;
    seen.push_back({record->sequence, record->channel, length, record->payload.size()});
    bytes = bytes.subspan(2 + length);
  }
  EXPECT_TRUE(bytes.empty());
  return seen;
}

net::awaitable<wire::IoResult<void>> write_raw(transport::LinkStream& stream, wire::Bytes bytes) {
  auto n = co_await stream.write(bytes);
  if (!n) co_return std::unexpected(n.error());
  EXPECT_EQ(*n, bytes.size());
  co_return wire::IoResult<void>{};
}

wire::Bytes stream_record(SecureSession& session, std::uint8_t channel, std::uint64_t sequence,
                          wire::ByteView payload = {}) {
  auto record = session.seal_stream_record(channel, sequence, payload);
  EXPECT_TRUE(record.has_value());
  return *record;
}

wire::Bytes bytes_of(std::string_view text) { return wire::Bytes(text.begin(), text.end()); }

wire::Bytes operator+(wire::Bytes a, const wire::Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(SecureChannel, OpeningWritesOneRecordOf35Bytes) {
  ChannelPeers p;
  {
    auto channel = p.run(SecureChannel::open(p.viewer(), control_channel));
    ASSERT_TRUE(channel.has_value());
  }  // dropping the channel ends its stream
  auto raw = p.run(p.sharer_link->accept_stream());
  ASSERT_TRUE(raw.has_value());
  const wire::Bytes bytes = p.run(read_to_end(std::move(*raw)));
  ASSERT_EQ(bytes.size(), 35u);
  EXPECT_EQ(wire::read_be<std::uint16_t>(bytes.data()), 33u);
  EXPECT_EQ(open_records(bytes, *p.sharer_session), (std::vector<SeenRecord>{{0, control_channel, 33, 0}}));
}

TEST(SecureChannel, OpenedAndAcceptedChannelsTalkBothWays) {
  ChannelPeers p;
  auto opened = p.run(SecureChannel::open(p.viewer(), input_channel));
  ASSERT_TRUE(opened.has_value());
  auto accepted = p.run(SecureChannel::accept(p.sharer()));
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->channel(), input_channel);

  auto [viewer_reader, viewer_writer] = std::move(*opened).split();
  auto [sharer_reader, sharer_writer] = std::move(*accepted).split();
  for (const char* text : {"ping", "again"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(p.run(viewer_writer.write(bytes_of(text))).has_value());
    auto there = p.run(sharer_reader.read());
    ASSERT_TRUE(there.has_value());
    EXPECT_EQ(wire::as_text(*there), text);
    ASSERT_TRUE(p.run(sharer_writer.write(*there)).has_value());
    auto back = p.run(viewer_reader.read());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(wire::as_text(*back), text);
  }
}

TEST(RecordWriter, CutsPayloadsIntoRecordsOfAtMost16383Bytes) {
  struct Case {
    const char* name;
    std::size_t payload;
    std::vector<SeenRecord> records;  // after the announcement
  };
  const Case cases[] = {
      {"one full record", 16383, {{1, file_channel, 0x4020, 16383}}},
      {"one byte more", 16384, {{1, file_channel, 0x4020, 16383}, {2, file_channel, 34, 1}}},
      {"nothing", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelPeers p;
    auto channel = p.run(SecureChannel::open(p.viewer(), file_channel));
    ASSERT_TRUE(channel.has_value());
    auto raw = p.run(p.sharer_link->accept_stream());
    ASSERT_TRUE(raw.has_value());
    {
      RecordWriter writer = std::move(*channel).into_writer();
      EXPECT_TRUE(p.run(writer.write(wire::Bytes(c.payload, 0x61))).has_value());
    }
    const wire::Bytes bytes = p.run(read_to_end(std::move(*raw)));
    auto records = open_records(bytes, *p.sharer_session);
    ASSERT_FALSE(records.empty());
    records.erase(records.begin());
    EXPECT_EQ(records, c.records);
  }
}

// A stream whose write or flush number `fail_at` (counted together from 0) fails; it keeps what was written.
class FailingStream : public transport::LinkStream {
 public:
  explicit FailingStream(int fail_at) : fail_at_(fail_at) {}

  net::awaitable<wire::IoResult<std::size_t>> read(std::span<std::uint8_t>) override { co_return 0; }
  net::awaitable<wire::IoResult<std::size_t>> write(wire::ByteView bytes) override {
    if (operation_++ == fail_at_) co_return std::unexpected(broken);
    written.insert(written.end(), bytes.begin(), bytes.end());
    co_return bytes.size();
  }
  net::awaitable<wire::IoResult<void>> flush() override {
    if (operation_++ == fail_at_) co_return std::unexpected(broken);
    co_return wire::IoResult<void>{};
  }
  net::awaitable<wire::IoResult<void>> shutdown() override { co_return wire::IoResult<void>{}; }

  static inline const wire::IoError broken{wire::IoErrorKind::Other, "pipe broke"};
  wire::Bytes written;

 private:
  int fail_at_;
  int operation_ = 0;
};

TEST(RecordWriter, StopsAtTheFirstFailingWriteOrFlush) {
  // Both records go out in one write, then the flush: operations 0 and 1.
  for (int fail_at = 0; fail_at <= 2; ++fail_at) {
    SCOPED_TRACE(fail_at);
    ChannelPeers p;
    auto owned = std::make_unique<FailingStream>(fail_at);
    FailingStream& stream = *owned;
    RecordWriter writer(std::make_shared<SharedStream>(std::move(owned)), p.viewer_session, 1,
                        file_channel);
    auto result = p.run(writer.write(wire::Bytes(20'000, 0x33)));
    if (fail_at < 2) {
      EXPECT_EQ(result, std::unexpected(SecureError::io(FailingStream::broken)));
    } else {
      EXPECT_TRUE(result.has_value());
    }
    std::vector<SeenRecord> expected;
    if (fail_at > 0) expected = {{1, file_channel, 0x4020, 16383}, {2, file_channel, 3650, 3617}};
    EXPECT_EQ(open_records(stream.written, *p.sharer_session), expected);
  }
}

TEST(RecordReader, RefusesBrokenStreams) {
  struct Case {
    const char* name;
    // What the viewer writes after a valid announcement of channel 4, before ending the stream.
    wire::Bytes (*after_announcement)(SecureSession& viewer);
    std::optional<SecureError> error;  // none: the reader returns "x"
  };
  const wire::IoError ended{wire::IoErrorKind::ConnectionAborted, "stream ended early"};
  const Case cases[] = {
      {"empty record skipped but counted",
       [](SecureSession& v) {
         wire::Bytes r = stream_record(v, 4, 1);
         return r + stream_record(v, 4, 2, wire::as_bytes("x"));
       },
       std::nullopt},
      {"stream ends inside the length", [](SecureSession&) { return wire::Bytes{0x00}; }, SecureError::io(ended)},
      {"stream ends inside the record",
       [](SecureSession& v) {
         wire::Bytes r = stream_record(v, 4, 1, wire::as_bytes("x"));
         r.resize(r.size() - 1);
         return r;
       },
       SecureError::io(ended)},
      {"length above 0x4020",
       [](SecureSession&) {
         return wire::Bytes{0x40, 0x21};
       },
       SecureError::protocol("record is too large")},
      {"other channel byte", [](SecureSession& v) { return stream_record(v, 3, 1, wire::as_bytes("x")); },
       SecureError::rejected()},
      {"sequence one too high", [](SecureSession& v) { return stream_record(v, 4, 2, wire::as_bytes("x")); },
       SecureError::rejected()},
      {"sequence repeated", [](SecureSession& v) { return stream_record(v, 4, 0, wire::as_bytes("x")); },
       SecureError::rejected()},
      {"tampered record",
       [](SecureSession& v) {
         wire::Bytes r = stream_record(v, 4, 1, wire::as_bytes("x"));
         r[12] ^= 0x01;
         return r;
       },
       SecureError::rejected()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelPeers p;
    auto raw = p.run(p.viewer_link->open_stream());
    ASSERT_TRUE(raw.has_value());
    wire::Bytes bytes = stream_record(*p.viewer_session, input_channel, 0);
    bytes = bytes + c.after_announcement(*p.viewer_session);
    ASSERT_TRUE(p.run(write_raw(**raw, bytes)).has_value());
    ASSERT_TRUE(p.run((*raw)->shutdown()).has_value());

    auto channel = p.run(SecureChannel::accept(p.sharer()));
    ASSERT_TRUE(channel.has_value());
    auto [reader, writer] = std::move(*channel).split();
    auto payload = p.run(reader.read());
    if (c.error) {
      ASSERT_FALSE(payload.has_value());
      EXPECT_EQ(payload.error(), *c.error);
    } else {
      ASSERT_TRUE(payload.has_value()) << payload.error();
      EXPECT_EQ(*payload, wire::Bytes{'x'});
    }
  }
}

// The announcement of channel 4 and three records after it, as one byte string.
struct ThreeRecords {
  explicit ThreeRecords(SecureSession& viewer) {
    bytes = stream_record(viewer, input_channel, 0);
    for (std::uint64_t sequence = 1; sequence <= payloads.size(); ++sequence) {
      bytes = bytes + stream_record(viewer, input_channel, sequence, payloads[sequence - 1]);
    }
  }
  std::vector<wire::Bytes> payloads{wire::Bytes{'a'}, wire::Bytes(16383, 'b'), wire::Bytes{'c', 'c', 'c'}};
  wire::Bytes bytes;
};

// Writes the bytes as separate writes cut at the given offsets: each write arrives as a read of its own.
void write_in_pieces(ChannelPeers& p, wire::ByteView bytes, const std::vector<std::size_t>& cuts) {
  auto raw = p.run(p.viewer_link->open_stream());
  ASSERT_TRUE(raw.has_value());
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    ASSERT_TRUE(p.run(write_raw(**raw, wire::Bytes(bytes.begin() + from, bytes.begin() + cut))).has_value());
    from = cut;
  }
  ASSERT_TRUE(p.run(write_raw(**raw, wire::Bytes(bytes.begin() + from, bytes.end()))).has_value());
  ASSERT_TRUE(p.run((*raw)->shutdown()).has_value());
}

// Cuts inside the announcement's length, inside a length, right after one, inside a body, between records, and
// a read that ends one record and starts the next.
const std::vector<std::vector<std::size_t>> record_cuts{
    {}, {1}, {35}, {36}, {37}, {70, 71}, {40, 1000, 16000, 16450}, {35 + 36 + 2 + 100}};

TEST(RecordSource, CutsRecordsAcrossReadsAtAnyPoint) {
  for (const auto& cuts : record_cuts) {
    SCOPED_TRACE(::testing::PrintToString(cuts));
    ChannelPeers p;
    ThreeRecords records(*p.viewer_session);
    write_in_pieces(p, records.bytes, cuts);
    auto channel = p.run(SecureChannel::accept(p.sharer()));
    ASSERT_TRUE(channel.has_value());
    auto [reader, writer] = std::move(*channel).split();
    for (const wire::Bytes& payload : records.payloads) EXPECT_EQ(p.run(reader.read()), payload);
    auto end = p.run(reader.read());
    ASSERT_FALSE(end.has_value());
    EXPECT_EQ(end.error().kind(), SecureError::Kind::Io);
  }
}

TEST(RecordSource, TakesOnlyWholeRecordsAndKeepsTheRestForLater) {
  for (const auto& cuts : record_cuts) {
    SCOPED_TRACE(::testing::PrintToString(cuts));
    ChannelPeers p;
    ThreeRecords records(*p.viewer_session);
    // A length above 0x4020 after the records: refused, but only once the records before it are taken.
    write_in_pieces(p, records.bytes + wire::Bytes{0x40, 0x21, 0x00}, cuts);
    auto channel = p.run(SecureChannel::accept(p.sharer()));
    ASSERT_TRUE(channel.has_value());
    auto [source, opener] = std::move(*channel).into_sealed_reader();
    std::vector<wire::Bytes> payloads;
    // Each take gives back the buffer of the one before as its room, the first a room holding stale bytes.
    wire::Bytes room(70000, 0xee);
    for (;;) {
      auto whole = p.run(source.take_whole(std::move(room)));
      if (!whole) {
        EXPECT_EQ(whole.error(), SecureError::protocol("record is too large"));
        break;
      }
      EXPECT_GT(whole->length, 0u);
      auto opened =
          open_records(opener, whole->records(), [&](wire::Bytes payload) { payloads.push_back(std::move(payload)); });
      EXPECT_TRUE(opened.has_value());
      room = std::move(whole->buffer);
    }
    EXPECT_EQ(payloads, records.payloads);
  }
}

TEST(RecordSource, HandsOverTheReadBufferOfManyRecordsAndCarriesTheRecordBegunOver) {
  ChannelPeers p;
  std::vector<wire::Bytes> payloads;
  wire::Bytes bytes = stream_record(*p.viewer_session, input_channel, 0);
  for (std::uint64_t sequence = 1; sequence <= 12; ++sequence) {
    payloads.emplace_back(16383, static_cast<std::uint8_t>(sequence));
    bytes = bytes + stream_record(*p.viewer_session, input_channel, sequence, payloads.back());
  }
  // The second and third reads each bring more than 64 KiB of whole records; the second ends inside a record.
  write_in_pieces(p, bytes, {20'000, 120'000});
  auto channel = p.run(SecureChannel::accept(p.sharer()));
  ASSERT_TRUE(channel.has_value());
  auto [source, opener] = std::move(*channel).into_sealed_reader();
  std::vector<wire::Bytes> opened;
  std::size_t handed_over = 0;
  wire::Bytes room;
  for (;;) {
    auto whole = p.run(source.take_whole(std::move(room)));
    if (!whole) {
      EXPECT_EQ(whole.error().kind(), SecureError::Kind::Io);
      break;
    }
    if (whole->buffer.size() > whole->length) ++handed_over;
    auto each = [&](wire::Bytes payload) { opened.push_back(std::move(payload)); };
    EXPECT_TRUE(open_records(opener, whole->records(), each).has_value());
    room = std::move(whole->buffer);
  }
  EXPECT_EQ(handed_over, 2u);
  EXPECT_EQ(opened, payloads);
}

TEST(RecordWriter, RecordsSealedAheadAndDroppedLeaveTheNumberingWhereItWas) {
  ChannelPeers p;
  auto opened = p.run(SecureChannel::open(p.viewer(), file_channel));
  ASSERT_TRUE(opened.has_value());
  auto accepted = p.run(SecureChannel::accept(p.sharer()));
  ASSERT_TRUE(accepted.has_value());
  RecordWriter writer = std::move(*opened).into_writer();
  auto [reader, unused] = std::move(*accepted).split();

  RecordSealer dropped = writer.sealer();
  ASSERT_TRUE(dropped.seal(bytes_of("never sent")).has_value());
  (void)dropped.take();
  ASSERT_TRUE(p.run(writer.write(bytes_of("first"))).has_value());

  // Two batches sealed one after the other before either is written, as a sender that reads ahead seals them.
  RecordSealer ahead = writer.sealer();
  ASSERT_TRUE(ahead.seal(wire::Bytes(20'000, 's')).has_value());
  SealedRecords one = ahead.take();
  RecordSealer after = writer.sealer_after(one);
  ASSERT_TRUE(after.seal(bytes_of("third")).has_value());
  SealedRecords two = after.take();
  EXPECT_EQ(one.next_sequence - one.first_sequence, 2u);
  EXPECT_EQ(two.first_sequence, one.next_sequence);
  auto spent = p.run(writer.write_sealed(std::move(one)));
  ASSERT_TRUE(spent.has_value());
  ASSERT_TRUE(p.run(writer.write_sealed(std::move(two))).has_value());
  // The buffer of a batch written takes a later batch; what it held does not go out again.
  RecordSealer reused = writer.sealer(std::move(*spent));
  ASSERT_TRUE(reused.seal(bytes_of("fourth")).has_value());
  ASSERT_TRUE(p.run(writer.write_sealed(reused.take())).has_value());
  ASSERT_TRUE(p.run(writer.write(bytes_of("last"))).has_value());

  EXPECT_EQ(p.run(reader.read()), bytes_of("first"));
  EXPECT_EQ(p.run(reader.read()), wire::Bytes(16383, 's'));
  EXPECT_EQ(p.run(reader.read()), wire::Bytes(20'000 - 16383, 's'));
  EXPECT_EQ(p.run(reader.read()), bytes_of("third"));
  EXPECT_EQ(p.run(reader.read()), bytes_of("fourth"));
  EXPECT_EQ(p.run(reader.read()), bytes_of("last"));
}

TEST(RecordReader, StaysRefusedAfterARefusedRecord) {
  ChannelPeers p;
  auto raw = p.run(p.viewer_link->open_stream());
  ASSERT_TRUE(raw.has_value());
  SecureSession& v = *p.viewer_session;
  // Record 1 is missing: the refused record 2 does not advance the reader, so record 3 is refused as well.
  wire::Bytes bytes = stream_record(v, 4, 0);
  bytes = bytes + stream_record(v, 4, 2, wire::as_bytes("b"));
  bytes = bytes + stream_record(v, 4, 3, wire::as_bytes("c"));
  ASSERT_TRUE(p.run(write_raw(**raw, bytes)).has_value());
  auto channel = p.run(SecureChannel::accept(p.sharer()));
  ASSERT_TRUE(channel.has_value());
  auto [reader, writer] = std::move(*channel).split();
  EXPECT_EQ(p.run(reader.read()), std::unexpected(SecureError::rejected()));
  EXPECT_EQ(p.run(reader.read()), std::unexpected(SecureError::rejected()));
}

TEST(SecureChannel, AcceptClosesStreamsOfUnknownChannelBytesAndGoesOn) {
  ChannelPeers p;
  std::vector<std::unique_ptr<transport::LinkStream>> unknown;
  for (std::uint8_t byte : {0, 12}) {
    auto raw = p.run(p.viewer_link->open_stream());
    ASSERT_TRUE(raw.has_value());
    ASSERT_TRUE(p.run(write_raw(**raw, stream_record(*p.viewer_session, byte, 0))).has_value());
    unknown.push_back(std::move(*raw));
  }
  auto opened = p.run(SecureChannel::open(p.viewer(), clipboard_channel));
  ASSERT_TRUE(opened.has_value());

  auto accepted = p.run(SecureChannel::accept(p.sharer()));
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->channel(), clipboard_channel);
  for (auto& stream : unknown) EXPECT_EQ(p.run(read_to_end(std::move(stream))), wire::Bytes{});
}

TEST(SecureChannel, AcceptRefusesAnAnnouncementWithSequence1) {
  ChannelPeers p;
  auto raw = p.run(p.viewer_link->open_stream());
  ASSERT_TRUE(raw.has_value());
  ASSERT_TRUE(p.run(write_raw(**raw, stream_record(*p.viewer_session, file_channel, 1))).has_value());
  EXPECT_EQ(p.run(SecureChannel::accept(p.sharer())), std::unexpected(SecureError::rejected()));
}

TEST(SecureChannel, AcceptReportsALinkFailure) {
  ChannelPeers p;
  p.viewer_link.reset();
  p.sharer_link->close();
  auto accepted = p.run(SecureChannel::accept(p.sharer()));
  ASSERT_FALSE(accepted.has_value());
  EXPECT_EQ(accepted.error().kind(), SecureError::Kind::Io);
}

}  // namespace
}  // namespace varno::secure
