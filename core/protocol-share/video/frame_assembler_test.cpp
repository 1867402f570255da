#include "protocol-share/video/frame_assembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "protocol-share/video/frame_splitter.h"
#include "protocol-share/video/piece_header.h"

namespace varno::video {
namespace {

using namespace std::chrono_literals;

// A made-up clock: instants far from the epoch so that no test subtracts below it.
const Instant t0 = Instant{} + 24h;
Instant at(std::chrono::milliseconds ms) { return t0 + ms; }

struct Piece {
  std::uint32_t id = 0;
  std::uint16_t index = 0;
  std::uint16_t count = 1;
  bool key = false;
  std::string_view payload = "";
  std::uint32_t capture_ms = 0;
};

wire::Bytes make(const Piece& p) {
  const auto header = encode_piece_header(
      {.frame_id = p.id, .piece_index = p.index, .piece_count = p.count, .key_frame = p.key, .capture_ms = p.capture_ms});
  wire::Bytes out(header.begin(), header.end());
  const wire::ByteView payload = wire::as_bytes(p.payload);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::vector<std::uint32_t> ids(const std::vector<VideoFrame>& frames) {
  std::vector<std::uint32_t> out;
  for (const auto& f : frames) out.push_back(f.frame_id);
  return out;
}

std::string text(const wire::Bytes& b) { return std::string(wire::as_text(b)); }

// Pushes every piece of a frame in index order and returns what the pieces handed out.
std::vector<std::uint32_t> push_whole(FrameAssembler& a, std::uint32_t id, bool key, Instant now,
                                      std::uint16_t count = 1) {
  std::vector<std::uint32_t> out;
  for (std::uint16_t i = 0; i < count; ++i) {
    const auto got = ids(a.push_piece(make({.id = id, .index = i, .count = count, .key = key, .payload = "x"}), now));
    out.insert(out.end(), got.begin(), got.end());
  }
  return out;
}

using Ids = std::vector<std::uint32_t>;

TEST(FrameAssembler, NewAssemblerWaitsForAWholeKeyFrame) {
  for (bool resend : {true, false}) {
    SCOPED_TRACE(resend ? "resend mode" : "resend off");
    FrameAssembler a(resend);
    EXPECT_TRUE(a.need_keyframe());
    EXPECT_EQ(a.missing_pieces(t0), (VideoRepair{.keyframe = 0}));
    EXPECT_EQ(push_whole(a, 0, false, t0), Ids{});
    EXPECT_EQ(ids(a.push_piece(make({.id = 7, .index = 0, .count = 2, .key = true}), t0)), Ids{});
    EXPECT_EQ(ids(a.push_piece(make({.id = 7, .index = 1, .count = 2, .key = true}), t0)), Ids{7});
    EXPECT_FALSE(a.need_keyframe());
    EXPECT_EQ(a.next_expected(), 8u);
    EXPECT_EQ(a.last_complete_frame(), 7u);
    EXPECT_EQ(push_whole(a, 8, false, t0), Ids{8});
    EXPECT_EQ(a.held_bytes(), 0u);
  }
}

TEST(FrameAssembler, RefusedPiecesChangeNothing) {
  FrameAssembler a(true);
  ASSERT_EQ(push_whole(a, 10, true, t0), Ids{10});
  ASSERT_EQ(a.newest_frame(), 10u);
  const wire::Bytes twelve = [] {
    wire::Bytes b = make({.id = 20});
    b.pop_back();
    return b;
  }();
  struct Case {
    const char* name;
    wire::Bytes piece;
  };
  const Case cases[] = {
      {"twelve bytes", twelve},
      {"count 8193", make({.id = 20, .index = 0, .count = 8193})},
      {"index equal to count", make({.id = 20, .index = 3, .count = 3})},
      {"count zero", make({.id = 20, .index = 0, .count = 0})},
      {"frame handed out already", make({.id = 10, .index = 0, .count = 1, .key = true})},
      {"frame before the newest handed out", make({.id = 9, .index = 0, .count = 1, .key = true})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(a.push_piece(c.piece, t0).empty());
    EXPECT_EQ(a.newest_frame(), 10u);
    EXPECT_EQ(a.held_bytes(), 0u);
    EXPECT_EQ(a.missing_pieces(at(1s)), VideoRepair{});
  }
  // The largest count a receiver takes.
  EXPECT_TRUE(a.push_piece(make({.id = 20, .index = 8191, .count = 8192}), t0).empty());
  EXPECT_EQ(a.newest_frame(), 20u);
  EXPECT_GT(a.held_bytes(), 0u);
}

TEST(FrameAssembler, PiecesInAnyOrderMakeOneFrame) {
  FrameAssembler a(true);
  // The first piece to arrive gives the frame its capture time and key flag.
  EXPECT_TRUE(a.push_piece(make({.id = 3, .index = 2, .count = 3, .key = true, .payload = "C", .capture_ms = 30}), t0)
                  .empty());
  EXPECT_TRUE(a.push_piece(make({.id = 3, .index = 0, .count = 3, .payload = "A", .capture_ms = 10}), t0).empty());
  const auto frames = a.push_piece(make({.id = 3, .index = 1, .count = 3, .payload = "B", .capture_ms = 20}), t0);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(text(frames[0].data), "ABC");
  EXPECT_EQ(frames[0].frame_id, 3u);
  EXPECT_EQ(frames[0].capture_ms, 30u);
  EXPECT_TRUE(frames[0].key_frame);
  // A late copy of a piece hands out nothing more.
  EXPECT_TRUE(a.push_piece(make({.id = 3, .index = 1, .count = 3, .payload = "B"}), t0).empty());
}

TEST(FrameAssembler, SplitterOutputShuffledRoundTrips) {
  FrameAssembler a(true);
  wire::Bytes data(5000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13);
  const VideoFrame frame{.data = data, .frame_id = 42, .capture_ms = 99, .key_frame = true};
  auto pieces = *FrameSplitter::split(frame, 1175);
  ASSERT_EQ(pieces.size(), 5u);
  std::reverse(pieces.begin(), pieces.end());
  std::swap(pieces[1], pieces[3]);
  std::vector<VideoFrame> out;
  for (const auto& p : pieces) {
    auto got = a.push_piece(p, t0);
    out.insert(out.end(), got.begin(), got.end());
  }
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], frame);
}

TEST(FrameAssembler, DuplicateKeepsPayloadCountAndArrivalTime) {
  FrameAssembler a(false);
  ASSERT_EQ(push_whole(a, 0, true, t0), Ids{0});
  EXPECT_TRUE(a.push_piece(make({.id = 1, .index = 0, .count = 2, .payload = "first"}), at(0ms)).empty());
  // A duplicate with other bytes neither replaces the stored payload nor completes the frame.
  EXPECT_TRUE(a.push_piece(make({.id = 1, .index = 0, .count = 2, .payload = "second"}), at(90ms)).empty());
  EXPECT_TRUE(a.push_piece(make({.id = 1, .index = 0, .count = 2, .payload = "second"}), at(95ms)).empty());
  // The stall is measured from the first copy: 100 ms after it the frame counts as stalled.
  EXPECT_EQ(a.missing_pieces(at(99ms)), VideoRepair{});
  EXPECT_FALSE(a.need_keyframe());
  const auto frames = a.push_piece(make({.id = 1, .index = 1, .count = 2, .payload = "+"}), at(99ms));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(text(frames[0].data), "first+");

  EXPECT_TRUE(a.push_piece(make({.id = 2, .index = 0, .count = 2}), at(200ms)).empty());
  EXPECT_TRUE(a.push_piece(make({.id = 2, .index = 0, .count = 2}), at(290ms)).empty());
  EXPECT_EQ(a.missing_pieces(at(300ms)), (VideoRepair{.keyframe = 1}));
  EXPECT_TRUE(a.need_keyframe());
}

TEST(FrameAssembler, PieceWithOtherCountIsDroppedButRaisesNewest) {
  FrameAssembler a(true);
  ASSERT_EQ(push_whole(a, 0, true, t0), Ids{0});
  EXPECT_TRUE(a.push_piece(make({.id = 1, .index = 0, .count = 2, .payload = "a"}), t0).empty());
  // As the only piece of a one-piece frame it would complete the frame if it were taken.
  EXPECT_TRUE(a.push_piece(make({.id = 1, .index = 0, .count = 1, .payload = "b"}), t0).empty());
  EXPECT_TRUE(a.push_piece(make({.id = 5, .index = 0, .count = 3}), t0).empty());
  EXPECT_TRUE(a.push_piece(make({.id = 5, .index = 1, .count = 4}), t0).empty());
  EXPECT_EQ(a.newest_frame(), 5u);
  const auto frames = a.push_piece(make({.id = 1, .index = 1, .count = 2, .payload = "c"}), t0);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(text(frames[0].data), "ac");
  // The count clash leaves piece 1 of frame 5 missing.
  const auto repair = a.missing_pieces(at(100ms));
  ASSERT_EQ(repair.resends.size(), 4u);  // frames 2, 3 and 4 in full, frame 5 pieces 1 and 2
  EXPECT_EQ(repair.resends[3], (ResendAsk{.frame_id = 5, .pieces = {1, 2}}));
}

TEST(FrameAssembler, GapIsRepairedInResendMode) {
  FrameAssembler a(true);
  EXPECT_EQ(push_whole(a, 0, true, at(0ms)), Ids{0});
  EXPECT_EQ(push_whole(a, 2, false, at(1ms)), Ids{});
  EXPECT_FALSE(a.need_keyframe());
  // Frame 1 never sent a piece: asked for whole; frame 2 is whole and not asked for.
  EXPECT_EQ(a.missing_pieces(at(2ms)), (VideoRepair{.resends = {{.frame_id = 1}}}));
  EXPECT_EQ(a.asked(), 1u);
  EXPECT_EQ(push_whole(a, 1, false, at(20ms), 2), (Ids{1, 2}));
  EXPECT_EQ(a.recovered(), 1u);
  EXPECT_EQ(a.next_expected(), 3u);
  EXPECT_EQ(a.missing_pieces(at(400ms)), VideoRepair{});
  EXPECT_EQ(a.gave_up(), 0u);
}

TEST(FrameAssembler, GapWaitsForKeyFrameWithoutResends) {
  FrameAssembler a(false);
  EXPECT_EQ(push_whole(a, 0, true, t0), Ids{0});
  EXPECT_EQ(push_whole(a, 2, false, t0), Ids{});
  EXPECT_TRUE(a.need_keyframe());
  EXPECT_EQ(push_whole(a, 1, false, t0), Ids{});
  EXPECT_EQ(a.missing_pieces(t0), (VideoRepair{.keyframe = 0}));
  // The key frame jump drops the frames before it unseen.
  EXPECT_EQ(push_whole(a, 3, true, t0), Ids{3});
  EXPECT_FALSE(a.need_keyframe());
  EXPECT_EQ(a.held_bytes(), 0u);
  EXPECT_EQ(a.asked(), 0u);
}

TEST(FrameAssembler, WholeKeyFrameSupersedesIncompleteFrames) {
  FrameAssembler a(true);
  for (std::uint32_t id = 0; id < 5; ++id) ASSERT_EQ(push_whole(a, id, id == 0, t0), Ids{id});
  EXPECT_TRUE(a.push_piece(make({.id = 5, .index = 0, .count = 2}), t0).empty());
  // Frame 5 gets asked for, then key frame 6 makes it moot: its record goes too.
  EXPECT_EQ(a.missing_pieces(at(50ms)).resends.size(), 1u);
  EXPECT_EQ(push_whole(a, 6, true, at(60ms), 2), Ids{6});
  EXPECT_EQ(a.next_expected(), 7u);
  EXPECT_EQ(a.recovered(), 0u);
  EXPECT_TRUE(a.push_piece(make({.id = 5, .index = 1, .count = 2}), t0).empty());
  EXPECT_EQ(a.missing_pieces(at(1s)), VideoRepair{});
}

TEST(FrameAssembler, KeyFrameJumpSkipsToTheNewestWholeKeyFrame) {
  FrameAssembler a(true);
  EXPECT_EQ(push_whole(a, 4, true, t0, 2).size(), 1u);
  // Behind a missing frame 5: key frame 6 whole, frame 7 whole, key frame 8 incomplete.
  EXPECT_EQ(push_whole(a, 7, false, t0), Ids{});
  EXPECT_TRUE(a.push_piece(make({.id = 8, .index = 0, .count = 2, .key = true}), t0).empty());
  EXPECT_EQ(push_whole(a, 6, true, t0), (Ids{6, 7}));
  EXPECT_EQ(a.next_expected(), 8u);
}

TEST(FrameAssembler, OldestIncompleteFrameGivesWay) {
  FrameAssembler a(true);
  ASSERT_EQ(push_whole(a, 0, true, t0), Ids{0});
  for (std::uint32_t id = 1; id <= 128; ++id)
    ASSERT_TRUE(a.push_piece(make({.id = id, .index = 0, .count = 2}), t0).empty());
  {
    FrameAssembler kept = a;  // with 128 stored, frame 1 still completes
    EXPECT_EQ(ids(kept.push_piece(make({.id = 1, .index = 1, .count = 2}), t0)), Ids{1});
  }
  // The 129th pushes out frame 1: its second piece starts it anew (pushing out frame 2 in turn).
  EXPECT_TRUE(a.push_piece(make({.id = 129, .index = 0, .count = 2}), t0).empty());
  EXPECT_TRUE(a.push_piece(make({.id = 1, .index = 1, .count = 2}), t0).empty());
  EXPECT_EQ(ids(a.push_piece(make({.id = 1, .index = 0, .count = 2}), t0)), Ids{1});
  EXPECT_TRUE(a.push_piece(make({.id = 2, .index = 1, .count = 2}), t0).empty());
  EXPECT_EQ(ids(a.push_piece(make({.id = 2, .index = 0, .count = 2}), t0)), Ids{2});
  EXPECT_EQ(ids(a.push_piece(make({.id = 3, .index = 1, .count = 2}), t0)), Ids{3});
}

TEST(FrameAssembler, NewestFrameHasGraceOlderFramesDoNot) {
  FrameAssembler a(true);
  ASSERT_EQ(push_whole(a, 0, true, at(0ms)), Ids{0});
  EXPECT_TRUE(a.push_piece(make({.id = 1, .index = 1, .count = 3}), at(0ms)).empty());
  EXPECT_TRUE(a.push_piece(make({.id = 2, .index = 0, .count = 2}), at(10ms)).empty());
  EXPECT_EQ(a.missing_pieces(at(39ms)), (VideoRepair{.resends = {{.frame_id = 1, .pieces = {0, 2}}}}));
  EXPECT_EQ(a.missing_pieces(at(40ms)), (VideoRepair{.resends = {{.frame_id = 2, .pieces = {1}}}}));
}

TEST(FrameAssembler, AsksTwiceThenGivesUp) {
  FrameAssembler a(true);
  ASSERT_EQ(push_whole(a, 0, true, at(0ms)), Ids{0});
  ASSERT_EQ(push_whole(a, 1, false, at(0ms)), Ids{1});
  EXPECT_TRUE(a.push_piece(make({.id = 2, .index = 0, .count = 2}), at(0ms)).empty());
  const VideoRepair ask{.resends = {{.frame_id = 2, .pieces = {1}}}};
  struct Step {
    std::chrono::milliseconds now;
    VideoRepair want;
  };
  const Step steps[] = {
      {100ms, ask},           // first ask at once
      {179ms, VideoRepair{}},  // too soon for the second
      {180ms, ask},           // second ask 80 ms later
      {260ms, VideoRepair{}},  // never a third
      {399ms, VideoRepair{}},
      {400ms, VideoRepair{.keyframe = 1}},  // 300 ms after the first ask: give up
      {500ms, VideoRepair{}},               // key-frame request not repeated before 250 ms
      {650ms, VideoRepair{.keyframe = 1}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.now.count());
    EXPECT_EQ(a.missing_pieces(at(s.now)), s.want);
  }
  EXPECT_EQ(a.asked(), 2u);
  EXPECT_EQ(a.gave_up(), 1u);
  EXPECT_TRUE(a.need_keyframe());
  // Nothing is handed out or asked for piece by piece until a key frame arrives.
  EXPECT_EQ(push_whole(a, 2, false, at(700ms), 2), Ids{});
  EXPECT_EQ(push_whole(a, 3, false, at(700ms)), Ids{});
  EXPECT_EQ(push_whole(a, 4, true, at(700ms)), Ids{4});
  EXPECT_EQ(a.recovered(), 0u);
}

// Pushes the listed pieces of a frame of `count` pieces and returns what they handed out.
std::vector<std::uint32_t> push_pieces(FrameAssembler& a, std::uint32_t id, bool key, std::uint16_t count,
                                       std::initializer_list<std::uint16_t> indexes, Instant now) {
  std::vector<std::uint32_t> out;
  for (const std::uint16_t i : indexes) {
    const auto got = ids(a.push_piece(make({.id = id, .index = i, .count = count, .key = key, .payload = "x"}), now));
    out.insert(out.end(), got.begin(), got.end());
  }
  return out;
}

// While a key frame is wanted, one that arrives torn is repaired as any frame is, and no other is asked for
// meanwhile: on a lossy path a key frame of many pieces seldom arrives whole, so waiting for a whole one would
// keep the picture frozen for as long as the loss lasts.
TEST(FrameAssembler, TornKeyFrameIsRepairedWhileOneIsWanted) {
  FrameAssembler a(true);
  EXPECT_EQ(a.missing_pieces(at(0ms)), (VideoRepair{.keyframe = 0}));
  EXPECT_EQ(push_pieces(a, 5, true, 4, {0, 2}, at(10ms)), Ids{});
  const VideoRepair ask{.resends = {{.frame_id = 5, .pieces = {1, 3}}}};
  EXPECT_EQ(a.missing_pieces(at(39ms)), VideoRepair{});  // its pieces may still be on their way
  EXPECT_EQ(a.missing_pieces(at(40ms)), ask);
  EXPECT_EQ(push_pieces(a, 5, true, 4, {3}, at(50ms)), Ids{});
  EXPECT_EQ(a.missing_pieces(at(120ms)), (VideoRepair{.resends = {{.frame_id = 5, .pieces = {1}}}}));
  EXPECT_EQ(a.missing_pieces(at(250ms)), VideoRepair{});  // no second key frame while this one is repaired
  EXPECT_EQ(push_pieces(a, 5, true, 4, {1}, at(260ms)), Ids{5});
  EXPECT_FALSE(a.need_keyframe());
  EXPECT_EQ(a.asked(), 2u);
  EXPECT_EQ(a.recovered(), 1u);
  EXPECT_EQ(a.gave_up(), 0u);
}

TEST(FrameAssembler, FramesAfterATornKeyFrameAreRepairedWithIt) {
  FrameAssembler a(true);
  ASSERT_EQ(push_whole(a, 0, true, at(0ms)), Ids{0});
  a.set_need_keyframe();
  EXPECT_EQ(a.missing_pieces(at(0ms)), (VideoRepair{.keyframe = 0}));
  EXPECT_EQ(push_pieces(a, 3, true, 3, {0}, at(10ms)), Ids{});
  EXPECT_EQ(push_pieces(a, 4, false, 2, {1}, at(10ms)), Ids{});
  EXPECT_EQ(push_whole(a, 5, false, at(10ms)), Ids{});
  // Frames before the key frame are not asked for: the key frame makes them unnecessary.
  EXPECT_EQ(a.missing_pieces(at(40ms)),
            (VideoRepair{.resends = {{.frame_id = 3, .pieces = {1, 2}}, {.frame_id = 4, .pieces = {0}}}}));
  EXPECT_EQ(push_pieces(a, 4, false, 2, {0}, at(50ms)), Ids{});
  EXPECT_EQ(push_pieces(a, 3, true, 3, {2, 1}, at(60ms)), (Ids{3, 4, 5}));
  EXPECT_EQ(a.recovered(), 2u);
}

TEST(FrameAssembler, TornKeyFrameIsGivenUpForANewerOne) {
  FrameAssembler a(true);
  EXPECT_EQ(a.missing_pieces(at(0ms)), (VideoRepair{.keyframe = 0}));
  EXPECT_EQ(push_pieces(a, 5, true, 2, {0}, at(10ms)), Ids{});
  const VideoRepair ask{.resends = {{.frame_id = 5, .pieces = {1}}}};
  struct Step {
    std::chrono::milliseconds now;
    VideoRepair want;
  };
  const Step steps[] = {
      {40ms, ask},
      {120ms, ask},
      {339ms, VideoRepair{}},
      {340ms, VideoRepair{.keyframe = 0}},  // 300 ms after the first ask: give up, ask for another key frame
      {589ms, VideoRepair{}},
      {590ms, VideoRepair{.keyframe = 0}},  // no key frame on its way: asked again every 250 ms
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.now.count());
    EXPECT_EQ(a.missing_pieces(at(s.now)), s.want);
  }
  EXPECT_EQ(a.gave_up(), 1u);
  // Its missing piece, coming late, no longer makes it whole.
  EXPECT_EQ(push_pieces(a, 5, true, 2, {1}, at(600ms)), Ids{});
  EXPECT_EQ(a.next_expected(), 6u);
  EXPECT_EQ(push_whole(a, 7, true, at(610ms)), Ids{7});
}

TEST(FrameAssembler, TornKeyFrameWithoutResendsWaitsForAWholeOne) {
  FrameAssembler a(false);
  EXPECT_EQ(a.missing_pieces(at(0ms)), (VideoRepair{.keyframe = 0}));
  EXPECT_EQ(push_pieces(a, 5, true, 2, {0}, at(10ms)), Ids{});
  EXPECT_EQ(a.missing_pieces(at(100ms)), VideoRepair{});
  EXPECT_EQ(a.missing_pieces(at(250ms)), (VideoRepair{.keyframe = 0}));
  EXPECT_EQ(a.asked(), 0u);
}

TEST(FrameAssembler, SpanOf64GivesUpAtOnce) {
  for (std::uint32_t span : {63u, 64u}) {
    SCOPED_TRACE(span);
    FrameAssembler a(true);
    ASSERT_EQ(push_whole(a, 0, true, t0), Ids{0});
    EXPECT_TRUE(a.push_piece(make({.id = 1 + span, .index = 0, .count = 1}), t0).empty());
    const auto repair = a.missing_pieces(t0);
    if (span == 63) {
      EXPECT_EQ(repair.resends.size(), 63u);  // the newest is whole, frames 1 to 63 asked for
      EXPECT_EQ(a.gave_up(), 0u);
      EXPECT_FALSE(repair.keyframe);
    } else {
      EXPECT_EQ(repair, (VideoRepair{.keyframe = 0}));
      EXPECT_EQ(a.gave_up(), 1u);
    }
  }
}

TEST(FrameAssembler, KeyFrameRequestsAreSpacedBy250ms) {
  FrameAssembler a(true);
  EXPECT_EQ(a.missing_pieces(at(0ms)), (VideoRepair{.keyframe = 0}));
  EXPECT_EQ(a.missing_pieces(at(100ms)), VideoRepair{});
  EXPECT_EQ(a.missing_pieces(at(249ms)), VideoRepair{});
  EXPECT_EQ(a.missing_pieces(at(250ms)), (VideoRepair{.keyframe = 0}));
  // A clock that reads earlier counts as no time passed.
  EXPECT_EQ(a.missing_pieces(at(-1s)), VideoRepair{});
  // A key-frame jump forgets the last request, so the next wish is asked for at once.
  ASSERT_EQ(push_whole(a, 9, true, at(260ms)), Ids{9});
  a.set_need_keyframe();
  EXPECT_EQ(a.missing_pieces(at(261ms)), (VideoRepair{.keyframe = 9}));
}

TEST(FrameAssembler, HighestFrameIdIsTheEnd) {
  FrameAssembler a(true);
  EXPECT_EQ(push_whole(a, 0xFFFFFFFE, true, t0), Ids{0xFFFFFFFE});
  EXPECT_EQ(push_whole(a, 0xFFFFFFFF, false, t0), Ids{0xFFFFFFFF});
  EXPECT_EQ(a.next_expected(), 0xFFFFFFFFu);
  EXPECT_EQ(a.last_complete_frame(), 0xFFFFFFFFu);
}

TEST(FrameAssembler, IdleReportInResendModeAsksForUnseenFrames) {
  FrameAssembler a(true);
  ASSERT_EQ(push_whole(a, 0, true, t0), Ids{0});
  a.note_complete(0);  // behind the assembler
  EXPECT_EQ(a.newest_frame(), 0u);
  EXPECT_EQ(a.missing_pieces(t0), VideoRepair{});
  a.note_complete(2);
  EXPECT_EQ(a.newest_frame(), 2u);
  EXPECT_FALSE(a.need_keyframe());
  EXPECT_EQ(a.missing_pieces(t0), (VideoRepair{.resends = {{.frame_id = 1}, {.frame_id = 2}}}));
  a.note_complete(1);  // lower than the newest: the newest stays
  EXPECT_EQ(a.newest_frame(), 2u);
}

TEST(FrameAssembler, IdleReportWithoutResendsWaitsForKeyFrame) {
  FrameAssembler a(false);
  ASSERT_EQ(push_whole(a, 0, true, t0), Ids{0});
  a.note_complete(0);
  EXPECT_FALSE(a.need_keyframe());
  a.note_complete(1);
  EXPECT_TRUE(a.need_keyframe());
  EXPECT_EQ(a.newest_frame(), 0u);
}

TEST(FrameAssembler, StalledFrameWithoutResendsWaitsForKeyFrame) {
  FrameAssembler a(false);
  ASSERT_EQ(push_whole(a, 0, true, at(0ms)), Ids{0});
  EXPECT_TRUE(a.push_piece(make({.id = 1, .index = 0, .count = 2}), at(0ms)).empty());
  EXPECT_EQ(a.missing_pieces(at(99ms)), VideoRepair{});
  EXPECT_EQ(a.missing_pieces(at(100ms)), (VideoRepair{.keyframe = 0}));
  EXPECT_EQ(a.asked(), 0u);
}

TEST(FrameAssembler, OwnerWishStopsResends) {
  FrameAssembler a(true);
  ASSERT_EQ(push_whole(a, 0, true, at(0ms)), Ids{0});
  EXPECT_TRUE(a.push_piece(make({.id = 2, .index = 0, .count = 1}), at(0ms)).empty());
  a.set_need_keyframe();
  EXPECT_EQ(a.missing_pieces(at(50ms)), (VideoRepair{.keyframe = 0}));
  EXPECT_EQ(push_whole(a, 1, false, at(60ms)), Ids{});
}

// Payloads big enough to reach the byte cap in a few pieces.
constexpr std::size_t mib = 1 << 20;

wire::Bytes big_piece(std::uint32_t id, std::uint16_t index, std::uint16_t count, std::size_t payload) {
  wire::Bytes b = make({.id = id, .index = index, .count = count});
  b.resize(b.size() + payload, static_cast<std::uint8_t>(id));
  return b;
}

TEST(FrameAssembler, HeldBytesAreCapped) {
  static_assert(max_held_bytes == 64 * mib);
  FrameAssembler a(true);
  ASSERT_EQ(push_whole(a, 0, true, t0), Ids{0});
  // Frames 1 to 3 hold 20 MiB each; frame 4 needs 8 MiB more than is left, which pushes out frame 1 only.
  for (std::uint32_t id = 1; id <= 3; ++id)
    for (std::uint16_t i = 0; i < 5; ++i) ASSERT_TRUE(a.push_piece(big_piece(id, i, 6, 4 * mib), t0).empty());
  EXPECT_GT(a.held_bytes(), 60 * mib);
  EXPECT_TRUE(a.push_piece(big_piece(4, 0, 2, 8 * mib), t0).empty());
  EXPECT_LE(a.held_bytes(), max_held_bytes);
  EXPECT_GT(a.held_bytes(), 48 * mib);
  const auto repair = a.missing_pieces(at(100ms));
  ASSERT_EQ(repair.resends.size(), 4u);
  EXPECT_EQ(repair.resends[0], (ResendAsk{.frame_id = 1}));
  EXPECT_EQ(repair.resends[1], (ResendAsk{.frame_id = 2, .pieces = {5}}));

  // Frame 1 comes again whole and small: everything is handed out and nothing stays held.
  EXPECT_EQ(push_whole(a, 1, false, t0), Ids{1});
  EXPECT_EQ(ids(a.push_piece(big_piece(2, 5, 6, 1), t0)), Ids{2});
  EXPECT_EQ(ids(a.push_piece(big_piece(3, 5, 6, 1), t0)), Ids{3});
  const auto frames = a.push_piece(big_piece(4, 1, 2, 0), t0);
  ASSERT_EQ(ids(frames), (Ids{4}));
  EXPECT_EQ(frames[0].data.size(), 8 * mib);
  EXPECT_EQ(a.held_bytes(), 0u);
}

TEST(FrameAssembler, FrameLargerThanTheCapIsLetGo) {
  FrameAssembler a(true);
  ASSERT_EQ(push_whole(a, 0, true, t0), Ids{0});
  EXPECT_TRUE(a.push_piece(big_piece(1, 0, 3, 1), t0).empty());  // small and incomplete: must survive
  for (std::uint16_t i = 0; i < 3; ++i) ASSERT_TRUE(a.push_piece(big_piece(2, i, 4, 20 * mib), t0).empty());
  const std::size_t before = a.held_bytes();
  EXPECT_GT(before, 60 * mib);
  // The fourth piece would take frame 2 past the cap on its own: the whole frame goes, frame 1 stays.
  EXPECT_TRUE(a.push_piece(big_piece(2, 3, 4, 5 * mib), t0).empty());
  EXPECT_LT(a.held_bytes(), mib);
  EXPECT_GT(a.held_bytes(), 0u);
  EXPECT_EQ(a.newest_frame(), 2u);
  const auto repair = a.missing_pieces(at(100ms));
  ASSERT_EQ(repair.resends.size(), 2u);
  EXPECT_EQ(repair.resends[0], (ResendAsk{.frame_id = 1, .pieces = {1, 2}}));
  EXPECT_EQ(repair.resends[1], (ResendAsk{.frame_id = 2}));
}

TEST(FrameAssembler, FrameBeingFilledIsNotPushedOutForItsOwnPiece) {
  FrameAssembler a(true);
  ASSERT_EQ(push_whole(a, 0, true, t0), Ids{0});
  for (std::uint16_t i = 0; i < 3; ++i) ASSERT_TRUE(a.push_piece(big_piece(1, i, 4, 20 * mib), t0).empty());
  EXPECT_TRUE(a.push_piece(big_piece(2, 0, 2, mib), t0).empty());
  // Room for the last piece of frame 1 comes from frame 2, though frame 1 has the lowest id.
  const auto frames = a.push_piece(big_piece(1, 3, 4, 3 * mib), t0);
  ASSERT_EQ(ids(frames), Ids{1});
  EXPECT_EQ(frames[0].data.size(), 63 * mib);
  EXPECT_EQ(a.missing_pieces(at(100ms)), (VideoRepair{.resends = {{.frame_id = 2}}}));
}

// A settled assembler is one whose owner may stop its repair timer: no later pass may ask for anything.
TEST(FrameAssembler, SettledOnlyWhileNoRepairCanComeDue) {
  struct Case {
    const char* name;
    bool resend;
    std::function<void(FrameAssembler&)> reach;
    bool settled;
  };
  const auto key_frame = [](FrameAssembler& a) { push_whole(a, 0, true, t0); };
  const auto frame_on_its_way = [&](FrameAssembler& a) {
    key_frame(a);
    (void)a.push_piece(make({.id = 1, .index = 0, .count = 2}), t0);
  };
  const std::vector<Case> cases = {
      {"new, with resends", true, [](FrameAssembler&) {}, false},
      {"new, without resends", false, [](FrameAssembler&) {}, false},
      {"whole key frame, with resends", true, key_frame, true},
      {"whole key frame, without resends", false, key_frame, true},
      {"frame on its way, with resends", true, frame_on_its_way, false},
      {"frame on its way, without resends", false, frame_on_its_way, false},
      {"idle report names an unseen frame", true,
       [&](FrameAssembler& a) {
         key_frame(a);
         a.note_complete(1);
       },
       false},
      {"idle report names the last frame", true,
       [&](FrameAssembler& a) {
         key_frame(a);
         a.note_complete(0);
       },
       true},
      {"owner wants a key frame", true,
       [&](FrameAssembler& a) {
         key_frame(a);
         a.set_need_keyframe();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameAssembler a(c.resend);
    c.reach(a);
    EXPECT_EQ(a.settled(), c.settled);
    if (c.settled) EXPECT_EQ(a.missing_pieces(at(1h)), VideoRepair{});
    else EXPECT_NE(a.missing_pieces(at(1h)), VideoRepair{});
  }
}

}  // namespace
}  // namespace varno::video
