// The reader of the peer's file channel, which hands the file task its chunks.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "async/task_group.h"
#include "protocol-share/control/codec.h"
#include "protocol-share/control/file_messages.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/channel_test_support.h"
#include "protocol-share/secure/senders.h"
#include "session/file_transfer/file_task.h"

namespace varno::session::inline file_transfer {
namespace {

using test::announcement;
using test::ChannelPeers;

// The file chunk reader, fed by the viewer's file channel.
struct FileStream {
  explicit FileStream(PeerInput input = PeerInput::accepted) {
    channels = SessionChannels::start(p.io.get_executor(), p.sharer(), input);
    tasks.spawn(read_file_chunks(channels, chunks));
  }
  // The reader opens records in blocking jobs, whose threads hold work of the io_context until they are done:
  // the io_context runs until everything has ended before it goes.
  ~FileStream() {
    tasks.stop();
    channels.reset();
    p.viewer_link->close();
    p.sharer_link->close();
    p.io.restart();
    p.io.run_for(std::chrono::seconds(30));
  }

  secure::RecordWriter open() {
    auto opened = p.run(secure::SecureChannel::open(p.viewer(), secure::file_channel));
    EXPECT_TRUE(opened.has_value());
    return std::move(*opened).into_writer();
  }

  ChannelPeers p;
  std::shared_ptr<SessionChannels> channels;
  std::shared_ptr<FileChunkInbox> chunks = std::make_shared<FileChunkInbox>(chunk_inbox_capacity);
  async::TaskGroup tasks{p.io.get_executor()};
};

wire::Bytes chunk_frame(std::uint32_t offer, std::uint32_t file, std::size_t size) {
  return share::encode_length_delimited(share::make_file_chunk(offer, file, wire::Bytes(size, 0x33)));
}

TEST(FileChunkReader, DeliversChunksUpToTheLimitThenEndsAtALargerOne) {
  FileStream f;
  secure::RecordWriter writer = f.open();
  ASSERT_TRUE(f.p.run(secure::FileSender::send_chunk(writer, 1, 0, wire::Bytes(65536, 1))).has_value());
  ASSERT_TRUE(f.p.run(writer.write(chunk_frame(1, 1, 65537))).has_value());
  ASSERT_TRUE(f.p.run(secure::FileSender::send_chunk(writer, 1, 2, wire::Bytes(3, 1))).has_value());
  auto first = f.p.run(f.chunks->pop());
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->data().size(), 65536u);
  EXPECT_EQ(f.p.run(f.chunks->pop()), std::nullopt) << "file chunk is too long ends the reader";
}

TEST(FileChunkReader, MessagesSplitOverRecordsAndSharingARecord) {
  FileStream f;
  secure::RecordWriter writer = f.open();
  const wire::Bytes split = chunk_frame(7, 0, 100);
  ASSERT_TRUE(f.p.run(writer.write(wire::Bytes(split.begin(), split.begin() + 40))).has_value());
  f.p.io.poll();
  ASSERT_TRUE(f.p.run(writer.write(wire::Bytes(split.begin() + 40, split.end()))).has_value());
  wire::Bytes two = chunk_frame(7, 1, 5);
  const wire::Bytes second = chunk_frame(7, 2, 6);
  two.insert(two.end(), second.begin(), second.end());
  ASSERT_TRUE(f.p.run(writer.write(two)).has_value());

  for (auto [file, size] : {std::pair{0u, 100u}, std::pair{1u, 5u}, std::pair{2u, 6u}}) {
    SCOPED_TRACE(file);
    auto chunk = f.p.run(f.chunks->pop());
    ASSERT_TRUE(chunk.has_value());
    EXPECT_EQ(chunk->offer_id(), 7u);
    EXPECT_EQ(chunk->file(), file);
    EXPECT_EQ(chunk->data().size(), size);
  }
}

TEST(FileChunkReader, ARepeatedSequenceEndsTheReader) {
  FileStream f;
  auto raw = f.p.raw_viewer_stream([&] {
    wire::Bytes bytes = announcement(*f.p.viewer_session, secure::file_channel, 0);
    std::uint64_t sequence = 1;
    for (int i = 0; i < 2; ++i) {
      std::uint64_t again = sequence;
      auto record = f.p.viewer_session->seal_stream_record(secure::file_channel, again, chunk_frame(1, 0, 4));
      bytes.insert(bytes.end(), record->begin(), record->end());
    }
    return bytes;
  }());
  auto first = f.p.run(f.chunks->pop());
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(f.p.run(f.chunks->pop()), std::nullopt);
}

TEST(FileChunkReader, KeepsTheOrderThroughAFullQueue) {
  FileStream f;
  secure::RecordWriter writer = f.open();
  for (std::uint32_t i = 0; i < 10; ++i) {
    ASSERT_TRUE(f.p.run(secure::FileSender::send_chunk(writer, 1, i, wire::Bytes(10, 1))).has_value());
  }
  f.p.io.poll();
  // Eight queued, the ninth held by the reader, the tenth still on the stream.
  for (std::uint32_t i = 0; i < 10; ++i) {
    auto chunk = f.p.run(f.chunks->pop());
    ASSERT_TRUE(chunk.has_value());
    EXPECT_EQ(chunk->file(), i);
  }
}

TEST(FileChunkReader, EndsWhenTheFileTaskClosesItsInbox) {
  FileStream f;
  auto opened = f.p.run(secure::SecureChannel::open(f.p.viewer(), secure::file_channel));
  ASSERT_TRUE(opened.has_value());
  auto [reader, writer] = std::move(*opened).split();
  ASSERT_TRUE(f.p.run(secure::FileSender::send_chunk(writer, 1, 0, wire::Bytes(10, 1))).has_value());
  f.p.io.poll();
  EXPECT_EQ(f.channels.use_count(), 1) << "the reader never keeps the channel set";
  f.chunks->close();
  ASSERT_TRUE(f.p.run(secure::FileSender::send_chunk(writer, 1, 1, wire::Bytes(10, 1))).has_value());
  secure::MessageReader from_receiver(std::move(reader));
  EXPECT_FALSE(f.p.run(from_receiver.read_frame(16)).has_value()) << "the reader ended and closed its channel";
}

TEST(FileChunkReader, WaitingForItsChannelLetsTheSetGo) {
  FileStream f;
  f.p.io.poll();
  EXPECT_EQ(f.channels.use_count(), 1);
  std::weak_ptr<SessionChannels> set = f.channels;
  f.channels.reset();
  f.p.io.poll();
  EXPECT_TRUE(set.expired());
}

}  // namespace
}  // namespace varno::session::file_transfer
