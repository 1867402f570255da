#include <malloc.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "protocol-share/secure/senders.h"
#include "session/file_transfer/testing/file_test_support.h"

namespace varno::session::inline file_transfer {
namespace {

namespace fs = std::filesystem;
namespace net = boost::asio;
using test::FilePair;
using test::TempFolder;
using Kind = FileEvent::Kind;

std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937_64 generator(seed);
  std::string bytes(size, '\0');
  for (std::size_t at = 0; at < size; at += 8) {
    const auto word = generator();
    std::memcpy(bytes.data() + at, &word, std::min<std::size_t>(8, size - at));
  }
  return bytes;
}

OutgoingFile named(const fs::path& path, std::string name) {
  auto file = files::open_outgoing_file(path, std::move(name));
  if (!file) throw std::runtime_error("cannot open a file to send");
  return std::move(*file);
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's own count; its allocator keeps no count that mallinfo could read.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// Bytes the heap holds now.
std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return ::mallinfo2().uordblks;
#endif
}

// Sends chunks of the offer's first file on the channel, as a peer of the test's own making.
// Sends chunks of the offer's first file, many to a write as a fast sender does; false when they could not be.
net::awaitable<bool> send_chunks(secure::RecordWriter& writer, std::uint32_t offer_id,
                                 std::vector<std::string> chunks) {
  constexpr std::size_t chunks_per_write = 4096;
  for (std::size_t first = 0; first < chunks.size(); first += chunks_per_write) {
    secure::RecordSealer sealer = writer.sealer();
    for (std::size_t i = first; i < std::min(chunks.size(), first + chunks_per_write); ++i)
      if (!secure::FileSender::seal_chunk(sealer, offer_id, 0, wire::as_bytes(chunks[i]))) co_return false;
    auto writing = writer.write_sealed(sealer.take());
    if (!co_await std::move(writing)) co_return false;
  }
  co_return true;
}

// The viewer's side plays a peer that offers files of one file each, opens the file channel and sends only
// what the test tells it to; the sharer accepts each offer into the folder.
struct PlayedSender {
  PlayedSender(FilePair& pair, const fs::path& folder, std::uint64_t size) : pair(pair), folder(folder) {
    offer(size);
    auto channel = pair.run(secure::SecureChannel::open(*pair.viewer.connection, secure::file_channel));
    if (!channel) throw std::runtime_error("no file channel");
    writer.emplace(std::move(*channel).into_writer());
  }
  // A further offer, of a file of this size, which becomes the one sent.
  void offer(std::uint64_t size) {
    share::v1::ControlMessage offer;
    offer.mutable_file_offer()->set_offer_id(++id);
    auto* info = offer.mutable_file_offer()->add_files();
    info->set_name("big.bin");
    info->set_size(size);
    if (!pair.run(pair.viewer.control->send({offer}))) throw std::runtime_error("no offer sent");
    pair.accept(pair.sharer, pair.next_event_of(pair.sharer, Kind::offered), folder);
  }
  void send(std::vector<std::string> chunks, std::uint32_t offer_id) {
    if (!pair.run(send_chunks(*writer, offer_id, std::move(chunks)))) throw std::runtime_error("chunks not sent");
  }
  void send(std::vector<std::string> chunks) { send(std::move(chunks), id); }

  FilePair& pair;
  fs::path folder;
  std::uint32_t id = 8;
  std::optional<secure::RecordWriter> writer;
};

TEST(FileTransfer, FilesOfEverySizeArriveWholeUnderTheirNames) {
  FilePair pair;
  TempFolder out;
  TempFolder in;
  const std::string sizes[] = {"", "x", random_bytes(65'536, 1), random_bytes(5'000'001, 2)};
  std::vector<fs::path> paths;
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    paths.push_back(out.put("f" + std::to_string(i) + ".bin", sizes[i]));
  }
  in.put("f1.bin", "already here");

  auto id = pair.send(pair.viewer, paths);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(*id, 1u);
  auto offered = pair.next_event_of(pair.sharer, Kind::offered);
  EXPECT_EQ(offered.offer_id, 1u);
  ASSERT_EQ(offered.files.size(), 4u);
  EXPECT_EQ(offered.files[3].name, "f3.bin");
  EXPECT_EQ(offered.files[3].size, 5'000'001u);
  pair.accept(pair.sharer, offered, in.path);

  auto started = pair.next_event(pair.viewer);
  ASSERT_TRUE(started.has_value());
  EXPECT_EQ(started->kind, Kind::progress);
  EXPECT_EQ(started->done, 0u);
  EXPECT_EQ(started->total, 5'065'538u);
  auto received = pair.next_event_of(pair.sharer, Kind::received);
  ASSERT_EQ(received.saved_paths.size(), 4u);
  EXPECT_EQ(received.saved_paths[1], (in.path / "f1 (1).bin").string());
  for (std::size_t i = 0; i < std::size(sizes); ++i) EXPECT_EQ(test::read_file(received.saved_paths[i]), sizes[i]);
  EXPECT_EQ(pair.next_event_of(pair.viewer, Kind::delivered).offer_id, 1u);
  EXPECT_EQ(in.names(), (std::vector<std::string>{"f0.bin", "f1 (1).bin", "f1.bin", "f2.bin", "f3.bin"}));

  // The other way, over the sharer's own files channel, while the viewer's stays open.
  auto back = pair.send(pair.sharer, {out.put("back.txt", "reply")});
  ASSERT_TRUE(back.has_value());
  auto offered_back = pair.next_event_of(pair.viewer, Kind::offered);
  pair.accept(pair.viewer, offered_back, in.path);
  auto saved_back = pair.next_event_of(pair.viewer, Kind::received);
  EXPECT_EQ(test::read_file(saved_back.saved_paths.at(0)), "reply");
  EXPECT_EQ(pair.next_event_of(pair.sharer, Kind::delivered).offer_id, *back);
}

TEST(FileTransfer, ALargeFileCrossesAQuicLinkWhole) {
  // The file is made before the connection: nothing runs the connection's keep-alive while it is made, which on
  // a slow machine takes longer than the idle time-out.
  TempFolder out;
  TempFolder in;
  const std::string content = random_bytes(100 * 1024 * 1024, 5);
  const auto large = out.put("large.bin", content);
  FilePair pair(FilePair::Flags{}, FilePair::quic_links);
  ASSERT_TRUE(pair.send(pair.sharer, {large}).has_value());
  auto offered = pair.next_event_of(pair.viewer, Kind::offered);
  pair.accept(pair.viewer, offered, in.path);
  auto received = pair.next_event_of(pair.viewer, Kind::received);
  ASSERT_EQ(received.saved_paths.size(), 1u);
  EXPECT_TRUE(test::read_file(received.saved_paths[0]) == content);
  EXPECT_EQ(pair.next_event_of(pair.sharer, Kind::delivered).offer_id, offered.offer_id);
}

TEST(FileTransfer, NamesFromThePeerStayInsideTheFolder) {
  FilePair pair;
  TempFolder out;
  TempFolder in;
  const auto source = out.put("a.txt", "payload");
  std::vector<OutgoingFile> files;
  files.push_back(named(source, "../../escape.txt"));
  files.push_back(named(source, "..\\..\\win\\nul"));
  files.push_back(named(source, "re<se>rved:*?|\".txt"));
  ASSERT_TRUE(pair.send_named(pair.viewer, std::move(files)).has_value());
  auto offered = pair.next_event_of(pair.sharer, Kind::offered);
  ASSERT_EQ(offered.files.size(), 3u);
  EXPECT_EQ(offered.files[0].name, "escape.txt");
  EXPECT_EQ(offered.files[1].name, "_nul");
  EXPECT_EQ(offered.files[2].name, "re_se_rved_____.txt");
  pair.accept(pair.sharer, offered, in.path);
  auto received = pair.next_event_of(pair.sharer, Kind::received);
  EXPECT_EQ(in.names(), (std::vector<std::string>{"_nul", "escape.txt", "re_se_rved_____.txt"}));
  EXPECT_EQ(out.names(), (std::vector<std::string>{"a.txt"}));
  for (const auto& path : received.saved_paths) EXPECT_EQ(test::read_file(path), "payload");
}

TEST(FileTransfer, OffersAreCheckedBeforeTheUserSeesThem) {
  FilePair pair(FilePair::Flags{true, true, 10});
  TempFolder out;
  const auto ten = out.put("ten", std::string(10, 't'));
  const auto eleven = out.put("eleven", std::string(11, 'e'));
  const auto decline_reason = [&](std::vector<fs::path> paths) {
    auto id = pair.send(pair.viewer, paths);
    EXPECT_TRUE(id.has_value());
    return pair.next_event_of(pair.viewer, Kind::declined).decline_reason;
  };
  EXPECT_EQ(decline_reason({eleven}), FileDeclineReason::too_large);
  EXPECT_EQ(decline_reason({ten, ten, ten, ten, ten, ten}), FileDeclineReason::not_allowed);

  ASSERT_TRUE(pair.send(pair.viewer, {ten}).has_value());
  auto waiting = pair.next_event_of(pair.sharer, Kind::offered);
  // This side's offer is still outstanding: the next one is refused here; the peer's second offer there.
  EXPECT_EQ(pair.send(pair.viewer, {ten}), FileSendAnswer(std::unexpected(FileSendRefusal::Busy)));
  ASSERT_TRUE(pair.send(pair.sharer, {ten}).has_value());
  auto crossing = pair.next_event_of(pair.viewer, Kind::offered);
  (void)pair.viewer.files->send(DeclineOffer{crossing.offer_id, FileDeclineReason::busy});
  EXPECT_EQ(pair.next_event_of(pair.sharer, Kind::declined).decline_reason, FileDeclineReason::busy);

  // The user's decline reaches the sender with its reason, and the slot is free again.
  (void)pair.sharer.files->send(DeclineOffer{waiting.offer_id, FileDeclineReason::no_space});
  auto declined = pair.next_event_of(pair.viewer, Kind::declined);
  EXPECT_EQ(declined.offer_id, waiting.offer_id);
  EXPECT_EQ(declined.decline_reason, FileDeclineReason::no_space);
  EXPECT_TRUE(pair.send(pair.viewer, {ten}).has_value());
}

// The peer's reason is read by its number on the wire: the reason's own number plus 1, anything else a plain
// decline.
TEST(FileTransfer, ThePeersDeclineIsReadByItsNumberOnTheWire) {
  struct Case {
    std::int32_t wire;
    FileDeclineReason reason;
  };
  for (const auto c : std::to_array<Case>({{0, FileDeclineReason::declined},
                                           {1, FileDeclineReason::declined},
                                           {2, FileDeclineReason::no_space},
                                           {3, FileDeclineReason::too_large},
                                           {4, FileDeclineReason::not_allowed},
                                           {5, FileDeclineReason::busy},
                                           {9, FileDeclineReason::declined}})) {
    SCOPED_TRACE(c.wire);
    FilePair pair;
    TempFolder out;
    const auto id = pair.send(pair.viewer, {out.put("x", "x")});
    ASSERT_TRUE(id.has_value());
    (void)pair.next_event_of(pair.sharer, Kind::offered);
    share::v1::ControlMessage answer;
    answer.mutable_file_answer()->set_offer_id(*id);
    answer.mutable_file_answer()->set_accepted(false);
    answer.mutable_file_answer()->set_reason(c.wire);
    ASSERT_TRUE(pair.viewer.files->control_queue()->try_push(std::move(answer)));
    EXPECT_EQ(pair.next_event_of(pair.viewer, Kind::declined).decline_reason, c.reason);
  }
}

TEST(FileTransfer, FileTransferNotOpenDeclinesEveryOffer) {
  FilePair pair(FilePair::Flags{false, true, largest_file_bytes});
  TempFolder out;
  ASSERT_TRUE(pair.send(pair.viewer, {out.put("x", "x")}).has_value());
  EXPECT_EQ(pair.next_event_of(pair.viewer, Kind::declined).decline_reason, FileDeclineReason::not_allowed);
}

TEST(FileTransfer, AnAcceptanceThatDoesNotMatchDeletesItsPartFiles) {
  FilePair pair;
  TempFolder out;
  TempFolder in;
  ASSERT_TRUE(pair.send(pair.viewer, {out.put("one", "1")}).has_value());
  auto offered = pair.next_event_of(pair.sharer, Kind::offered);
  std::vector<ReceiveTarget> two;
  for (const char* name : {"a", "b"}) two.push_back(std::move(*files::create_receive_target(in.path, name)));
  (void)pair.sharer.files->send(AcceptOffer{offered.offer_id, std::move(two)});
  pair.accept(pair.sharer, offered, in.path);
  auto received = pair.next_event_of(pair.sharer, Kind::received);
  EXPECT_EQ(in.names(), (std::vector<std::string>{"one"}));
}

TEST(FileTransfer, AfterAChunkThatDoesNotFitLaterOffersAreDeclined) {
  FilePair pair;
  TempFolder in;
  // The viewer's side plays a peer that offers one file and then sends a chunk of another file index.
  share::v1::ControlMessage offer;
  offer.mutable_file_offer()->set_offer_id(7);
  auto* info = offer.mutable_file_offer()->add_files();
  info->set_name("x");
  info->set_size(4);
  ASSERT_TRUE(pair.run(pair.viewer.control->send({offer})).has_value());
  auto offered = pair.next_event_of(pair.sharer, Kind::offered);
  pair.accept(pair.sharer, offered, in.path);
  auto channel = pair.run(secure::SecureChannel::open(*pair.viewer.connection, secure::file_channel));
  ASSERT_TRUE(channel.has_value());
  auto writer = std::move(*channel).into_writer();
  const std::string data = "da";
  ASSERT_TRUE(pair.run(secure::FileSender::send_chunk(writer, 7, 1, wire::as_bytes(data))).has_value());
  auto stopped = pair.next_event_of(pair.sharer, Kind::stopped);
  EXPECT_EQ(stopped.stop_reason, FileStopReason::failed);
  EXPECT_TRUE(in.names().empty());

  TempFolder out;
  ASSERT_TRUE(pair.send(pair.viewer, {out.put("later", "later")}).has_value());
  EXPECT_EQ(pair.next_event_of(pair.viewer, Kind::declined).decline_reason, FileDeclineReason::not_allowed);
}

// The sharer offers a file and the viewer accepts it; the sharer's sending is held back before its first chunk,
// so the transfer stays under way for as long as the test wants.
struct HeldSending {
  HeldSending() {
    big = out.put("big.bin", random_bytes(8'000'000, 3));
    pair.sharer_pace->set_hold(true);
    EXPECT_TRUE(pair.send(pair.sharer, {big}).has_value());
    auto offered = pair.next_event_of(pair.viewer, Kind::offered);
    id = offered.offer_id;
    pair.accept(pair.viewer, offered, in.path);
    // The accepted offer's first progress: its sending task has started.
    auto started = pair.next_event(pair.sharer);
    EXPECT_TRUE(started && started->kind == Kind::progress);
    EXPECT_EQ(in.names(), (std::vector<std::string>{"big.bin.varno-part"}));
  }

  FilePair pair;
  TempFolder out;
  TempFolder in;
  fs::path big;
  std::uint32_t id = 0;
};

// The sharer receives a file from a peer that sent part of it and then sends no more.
struct StoppedSender {
  StoppedSender() {
    // Part of the file, then a chunk after the next progress report is due: that report shows the part taken in.
    sender.send(std::vector<std::string>(5, std::string(65'536, 'b')));
    pair.clock->run_for(std::chrono::milliseconds(200));
    sender.send({std::string()});
    auto progress = pair.next_event(pair.sharer);
    EXPECT_TRUE(progress && progress->kind == Kind::progress && progress->done > 0);
    EXPECT_EQ(in.names(), (std::vector<std::string>{"big.bin.varno-part"}));
  }

  FilePair pair{FilePair::Flags{.simulated_time = true}};
  TempFolder in;
  PlayedSender sender{pair, in.path, 8'000'000};
};

TEST(FileTransfer, CancelMidwayLeavesNoPartFileOnEitherSide) {
  {
    SCOPED_TRACE("the receiver cancels");
    HeldSending m;
    (void)m.pair.viewer.files->send(CancelOffer{m.id, true});
    auto here = m.pair.next_event_of(m.pair.viewer, Kind::stopped);
    EXPECT_EQ(here.stop_reason, FileStopReason::cancelled_here);
    EXPECT_TRUE(here.incoming);
    auto there = m.pair.next_event_of(m.pair.sharer, Kind::stopped);
    EXPECT_EQ(there.stop_reason, FileStopReason::cancelled_there);
    EXPECT_FALSE(there.incoming);
    EXPECT_TRUE(m.in.names().empty());
  }
  {
    SCOPED_TRACE("the sender cancels");
    HeldSending m;
    (void)m.pair.sharer.files->send(CancelOffer{m.id, false});
    EXPECT_EQ(m.pair.next_event_of(m.pair.sharer, Kind::stopped).stop_reason, FileStopReason::cancelled_here);
    auto there = m.pair.next_event_of(m.pair.viewer, Kind::stopped);
    EXPECT_EQ(there.stop_reason, FileStopReason::cancelled_there);
    EXPECT_TRUE(m.in.names().empty());
    // The next offer goes through whole.
    m.pair.sharer_pace->set_hold(false);
    ASSERT_TRUE(m.pair.send(m.pair.sharer, {m.out.put("next", "next")}).has_value());
    auto offered = m.pair.next_event_of(m.pair.viewer, Kind::offered);
    m.pair.accept(m.pair.viewer, offered, m.in.path);
    auto received = m.pair.next_event_of(m.pair.viewer, Kind::received);
    EXPECT_EQ(m.in.names(), (std::vector<std::string>{"next"}));
  }
  {
    SCOPED_TRACE("the receiver cancels with part of the file taken in");
    StoppedSender m;
    const std::uint32_t cancelled = m.sender.id;
    (void)m.pair.sharer.files->send(CancelOffer{cancelled, true});
    EXPECT_EQ(m.pair.next_event_of(m.pair.sharer, Kind::stopped).stop_reason, FileStopReason::cancelled_here);
    EXPECT_TRUE(m.in.names().empty());
    // Chunks still on their way are dropped, and the next offer goes through whole.
    m.sender.send({std::string(65'536, 'b')}, cancelled);
    m.sender.offer(4);
    m.sender.send({"next"});
    auto received = m.pair.next_event_of(m.pair.sharer, Kind::received);
    EXPECT_EQ(m.in.names(), (std::vector<std::string>{"big.bin"}));
  }
}

TEST(FileTransfer, APeerThatDropsLeavesNothingBehind) {
  StoppedSender m;
  m.sender.writer.reset();
  m.pair.drop(m.pair.viewer);
  auto stopped = m.pair.next_event_of(m.pair.sharer, Kind::stopped);
  EXPECT_EQ(stopped.stop_reason, FileStopReason::failed);
  EXPECT_TRUE(stopped.incoming);
  EXPECT_TRUE(m.in.names().empty());
}

TEST(FileTransfer, TheSessionEndingWhileReceivingDeletesThePartFile) {
  StoppedSender m;
  auto events = m.pair.sharer.files->events();
  m.pair.sharer.files.reset();
  std::optional<FileEvent> last;
  do {
    last = m.pair.run(events->pop());
  } while (last && last->kind == Kind::progress);
  EXPECT_FALSE(last.has_value());
  EXPECT_TRUE(m.in.names().empty());
}

// Receiving reports progress no sooner than 200 ms after the acceptance and then at most once per 200 ms, however
// many bytes come in between: the clock stands still but where the test moves it.
TEST(FileTransfer, IncomingProgressComesAtMostOnceEvery200Milliseconds) {
  FilePair pair(FilePair::Flags{.simulated_time = true});
  TempFolder in;
  constexpr std::size_t chunk = 65'536;
  PlayedSender sender(pair, in.path, 8 * chunk);
  sender.send(std::vector<std::string>(6, std::string(chunk, 'a')));
  pair.clock->run_for(std::chrono::milliseconds(200));
  sender.send({std::string(chunk, 'b')});
  auto progress = pair.next_event(pair.sharer);
  ASSERT_TRUE(progress && progress->kind == Kind::progress);
  EXPECT_GT(progress->done, 0u);
  EXPECT_LE(progress->done, 7 * chunk);
  sender.send({std::string(chunk, 'c')});
  auto received = pair.next_event(pair.sharer);
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->kind, Kind::received) << "a second report within 200 ms";
}

TEST(FileTransfer, AFloodOfEmptyChunksHoldsNoMemoryAndProgressGoesOn) {
  FilePair pair(FilePair::Flags{.simulated_time = true});
  TempFolder in;
  PlayedSender sender(pair, in.path, 4);
  const std::size_t before = heap_in_use();
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    sender.send(std::vector<std::string>(100'000));
    // A quarter of a second later, the chunks of the round still arriving bring a progress report.
    pair.clock->run_for(std::chrono::milliseconds(250));
    sender.send({std::string()});
    auto progress = pair.next_event(pair.sharer);
    ASSERT_TRUE(progress && progress->kind == Kind::progress);
    EXPECT_EQ(progress->done, 0u);
  }
  // A busy machine's receiver can still be behind by most of a round, held in the link. Its first byte, sent
  // after the flood, shows in a progress report only once everything before it was taken in.
  sender.send({"d"});
  bool caught_up = false;
  for (int look = 0; look < 1000 && !caught_up; ++look) {
    pair.clock->run_for(std::chrono::milliseconds(250));
    sender.send({std::string()});
    auto progress = pair.next_event(pair.sharer);
    ASSERT_TRUE(progress && progress->kind == Kind::progress);
    caught_up = progress->done == 1;
  }
  ASSERT_TRUE(caught_up);
  // A million empty chunks later the heap holds what it held.
  EXPECT_LT(heap_in_use(), before + 8 * 1024 * 1024);
  sender.send({"ata"});
  auto received = pair.next_event_of(pair.sharer, Kind::received);
  EXPECT_EQ(test::read_file(in.path / "big.bin"), "data");
}

TEST(FileTransfer, AFullDiskFailsTheTransferAndLeavesNothingBehind) {
  // A file-size limit on this process stands in for a full disk: writes past it fail as they would there.
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  FilePair pair;
  TempFolder out;
  TempFolder in;
  const auto big = out.put("big.bin", random_bytes(1'000'000, 4));
  rlimit limited = before;
  limited.rlim_cur = 300'000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  ASSERT_TRUE(pair.send(pair.viewer, {big}).has_value());
  auto offered = pair.next_event_of(pair.sharer, Kind::offered);
  pair.accept(pair.sharer, offered, in.path);
  auto here = pair.next_event_of(pair.sharer, Kind::stopped);
  auto there = pair.next_event_of(pair.viewer, Kind::stopped);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(here.stop_reason, FileStopReason::failed);
  EXPECT_TRUE(here.incoming);
  EXPECT_EQ(there.stop_reason, FileStopReason::cancelled_there);
  EXPECT_TRUE(in.names().empty());
}

}  // namespace
}  // namespace varno::session::file_transfer
