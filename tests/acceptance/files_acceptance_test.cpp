// Files between two processes in a session through the call layer: what arrives is byte for byte what was sent,
// under safe names of its own, and every way a transfer can end leaves no part file behind.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "two_peers.h"

namespace varno::test::peer {
namespace {

namespace fs = std::filesystem;

// One FileUpdate as the peer program writes it.
struct Update {
  std::string kind = "none";
  std::string offer;
  bool incoming = false;
  std::uint64_t done = 0;
  int decline = -1;
  int stop = -1;
  std::vector<std::pair<std::string, std::uint64_t>> files;
  std::vector<std::string> saved;
};

// Stop reasons: cancelled here, cancelled there, failed.
constexpr int cancelled_here = 0;
constexpr int cancelled_there = 1;
constexpr int failed = 2;

Update next_update(PeerProcess& side) {
  const auto a = side.call("update");
  Update u;
  if (!a.ok()) {
    ADD_FAILURE() << "no update: " << a.failure();
    return u;
  }
  u.kind = a.word(0);
  if (u.kind == "none") return u;
  u.offer = a.word(1);
  u.incoming = a.word(2) == "1";
  u.done = std::stoull(a.word(3));
  u.decline = std::stoi(a.word(5));
  u.stop = std::stoi(a.word(6));
  const std::size_t count = std::stoul(a.word(7));
  std::size_t at = 8;
  for (std::size_t i = 0; i < count; ++i, at += 2) u.files.emplace_back(word_text(a.word(at)), std::stoull(a.word(at + 1)));
  for (; at < a.words.size(); ++at) u.saved.push_back(word_text(a.word(at)));
  return u;
}

// The next update that is not progress.
Update next_outcome(PeerProcess& side) {
  Update u;
  do {
    u = next_update(side);
  } while (u.kind == "progress");
  return u;
}

void write_file(const fs::path& path, std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<char> bytes(size);
  for (auto& b : bytes) b = static_cast<char>(random());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file of this size that takes no room: its bytes are all zero.
void write_sparse_file(const fs::path& path, std::uintmax_t size) {
  std::ofstream(path, std::ios::binary).flush();
  fs::resize_file(path, size);
}

class Files : public TwoPeers {
 protected:
  // A session with control, both sides' waits for its end running and both file handles taken.
  void open(Start how = {}) {
    start(how);
    EXPECT_EQ(let_in(false, true, false), "direct");
    wait_for_ends();
    ASSERT_TRUE(sharer->call("files").ok());
    ASSERT_TRUE(viewer->call("files").ok());
  }

  // The sharer offers the files (offered name, path); the viewer's update for the offer.
  Update offer(const std::vector<std::pair<std::string, fs::path>>& files) {
    std::string command = "send";
    for (const auto& [name, path] : files) command += " " + text_word(name) + " " + text_word(path.string());
    const auto sent = sharer->call(command);
    EXPECT_TRUE(sent.ok()) << sent.failure() << (sent.failure() == "ended" ? session_ends() : "");
    auto offered = next_update(*viewer);
    EXPECT_EQ(offered.kind, "offered");
    EXPECT_TRUE(offered.incoming);
    EXPECT_EQ(offered.offer, sent.word(0));
    return offered;
  }

  bool accept(const Update& offered) {
    std::string command = "accept " + offered.offer + " " + text_word(into.path().string());
    for (const auto& f : offered.files) command += " " + text_word(f.first);
    return viewer->call(command).word(0) == "1";
  }

  // The viewer's first progress of the transfer after its acceptance.
  void wait_for_progress() {
    const auto progress = next_update(*viewer);
    ASSERT_EQ(progress.kind, "progress");
    ASSERT_GT(progress.done, 0u);
  }

  TempFolder out;
  TempFolder into;
};

TEST_F(Files, EverySizeAndNameArrivesWholeUnderASafeUniqueName) {
  open();
  const auto& o = out.path();
  write_file(o / "empty", 0, 1);
  write_file(o / "one.bin", 1, 2);
  write_file(o / "block.bin", 64 * 1024, 3);
  write_file(o / "large.bin", 100u * 1024 * 1024, 4);
  write_file(o / "reserved", 10, 5);
  write_file(o / "escape", 11, 6);

  struct Case {
    std::string offered;
    fs::path source;
    std::string saved;
  };
  const std::vector<std::vector<Case>> offers = {
      {{"empty", o / "empty", "empty"},
       {"one.bin", o / "one.bin", "one.bin"},
       {"block.bin", o / "block.bin", "block.bin"},
       {"large.bin", o / "large.bin", "large.bin"}},
      {{"a<b>:c\"d|e?f*.txt", o / "reserved", "a_b__c_d_e_f_.txt"},
       {"../../escape.txt", o / "escape", "escape.txt"},
       {"one.bin", o / "one.bin", "one (1).bin"}},
  };
  std::vector<std::string> all_saved;
  for (const auto& files : offers) {
    std::vector<std::pair<std::string, fs::path>> picked;
    for (const auto& c : files) picked.emplace_back(c.offered, c.source);
    const auto offered = offer(picked);
    ASSERT_EQ(offered.files.size(), files.size());
    ASSERT_TRUE(accept(offered));
    const auto received = next_outcome(*viewer);
    // No update ("none") once the session has ended.
    ASSERT_EQ(received.kind, "received") << (received.kind == "none" ? session_ends() : "");
    ASSERT_EQ(received.saved.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i].offered);
      const fs::path saved = received.saved[i];
      EXPECT_EQ(saved.parent_path(), into.path());
      EXPECT_EQ(saved.filename().string(), files[i].saved);
      EXPECT_TRUE(read_bytes(saved) == read_bytes(files[i].source)) << "the bytes differ";
      EXPECT_EQ(fs::status(saved).permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
                fs::perms::none);
      all_saved.push_back(files[i].saved);
    }
    const auto delivered = next_outcome(*sharer).kind;
    EXPECT_EQ(delivered, "delivered") << (delivered == "none" ? session_ends() : "");
  }
  std::sort(all_saved.begin(), all_saved.end());
  EXPECT_EQ(into.names(), all_saved) << "a part file or a stray file is left";
  EXPECT_FALSE(fs::exists(into.path().parent_path() / "escape.txt"));
}

TEST_F(Files, ADeclinedOfferLeavesNothing) {
  open();
  write_file(out.path() / "note.txt", 100, 7);
  const auto offered = offer({{"note.txt", out.path() / "note.txt"}});
  EXPECT_TRUE(viewer->call("decline " + offered.offer + " 0").ok());
  const auto answer = next_outcome(*sharer);
  EXPECT_EQ(answer.kind, "declined");
  EXPECT_EQ(answer.decline, 0) << "declined by the user";
  EXPECT_TRUE(into.names().empty());
}

struct Cancel {
  const char* name;
  bool by_receiver;
};

void PrintTo(const Cancel& c, std::ostream* out) { *out << c.name; }

class FilesCancelled : public Files, public ::testing::WithParamInterface<Cancel> {};

// Either side cancels while the bytes flow: both hear who cancelled, and the part file is gone.
TEST_P(FilesCancelled, MidwayLeavesNoPartFile) {
  open();
  write_sparse_file(out.path() / "large.bin", std::uintmax_t(1) << 30);
  const auto offered = offer({{"large.bin", out.path() / "large.bin"}});
  ASSERT_TRUE(accept(offered));
  wait_for_progress();
  PeerProcess& canceller = GetParam().by_receiver ? *viewer : *sharer;
  EXPECT_TRUE(canceller.call("cancel " + offered.offer + (GetParam().by_receiver ? " 1" : " 0")).ok());
  const auto at_viewer = next_outcome(*viewer);
  const auto at_sharer = next_outcome(*sharer);
  EXPECT_EQ(at_viewer.kind, "stopped");
  EXPECT_EQ(at_sharer.kind, "stopped");
  EXPECT_EQ(at_viewer.stop, GetParam().by_receiver ? cancelled_here : cancelled_there);
  EXPECT_EQ(at_sharer.stop, GetParam().by_receiver ? cancelled_there : cancelled_here);
  EXPECT_TRUE(into.names().empty()) << "the part file is left";
  EXPECT_EQ(out.names(), std::vector<std::string>{"large.bin"});
}

INSTANTIATE_TEST_SUITE_P(Sides, FilesCancelled,
                         ::testing::Values(Cancel{"by_receiver", true}, Cancel{"by_sender", false}),
                         [](const ::testing::TestParamInfo<Cancel>& info) { return std::string(info.param.name); });

// The sending process is killed midway: the viewer's session ends, and with it the transfer, whose part file
// goes. Whichever the viewer notices first, its files channel breaking or the server's word that the sharer
// left, the transfer ends as failed or its updates simply end with the session; either leaves nothing behind.
TEST_F(Files, ASenderKilledMidwayLeavesNoPartFile) {
  open();
  write_sparse_file(out.path() / "large.bin", std::uintmax_t(1) << 30);
  const auto offered = offer({{"large.bin", out.path() / "large.bin"}});
  ASSERT_TRUE(accept(offered));
  wait_for_progress();
  sharer->kill();
  const auto at_viewer = next_outcome(*viewer);
  EXPECT_TRUE(at_viewer.kind == "none" || (at_viewer.kind == "stopped" && at_viewer.stop == failed))
      << at_viewer.kind << " " << at_viewer.stop;
  const auto ended = viewer->result(viewer_end);
  EXPECT_TRUE(ended.ok()) << ended.failure();
  EXPECT_EQ(next_outcome(*viewer).kind, "none") << "the transfer outlived its session";
  EXPECT_TRUE(into.names().empty()) << "the part file is left";
}

// The receiving process may write no more than 8 MiB, as on a full disk: the transfer fails on both sides and
// the part file goes.
TEST_F(Files, AFullDiskLeavesNoPartFile) {
  open({.viewer_file_size_limit = 8u << 20});
  write_sparse_file(out.path() / "large.bin", 64u << 20);
  const auto offered = offer({{"large.bin", out.path() / "large.bin"}});
  ASSERT_TRUE(accept(offered));
  const auto at_viewer = next_outcome(*viewer);
  const auto at_sharer = next_outcome(*sharer);
  EXPECT_EQ(at_viewer.kind, "stopped");
  EXPECT_EQ(at_viewer.stop, failed);
  EXPECT_EQ(at_sharer.kind, "stopped");
  EXPECT_EQ(at_sharer.stop, cancelled_there);
  EXPECT_TRUE(into.names().empty()) << "the part file is left";
}

}  // namespace
}  // namespace varno::test::peer
