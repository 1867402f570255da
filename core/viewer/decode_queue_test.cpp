#include "viewer/decode_queue.h"

#include <gtest/gtest.h>

namespace varno::viewer {
namespace {

using namespace std::chrono_literals;

FrameJob frame(std::uint32_t id, bool key, std::size_t bytes = 10) { return {wire::Bytes(bytes, 1), id, key, 0, {}}; }

std::vector<std::uint32_t> frame_ids(const std::vector<DecodeJob>& batch) {
  std::vector<std::uint32_t> ids;
  for (const auto& job : batch)
    if (auto* f = std::get_if<FrameJob>(&job)) ids.push_back(f->frame_id);
  return ids;
}

TEST(DecodeQueue, FullQueueDropsFramesUntilAKeyFrameFits) {
  auto [sender, receiver] = DecodeQueue::make(2, 1000);
  EXPECT_EQ(sender.push(frame(0, true)), PushResult::queued);
  EXPECT_EQ(sender.push(frame(1, false)), PushResult::queued);
  EXPECT_EQ(sender.push(frame(2, false)), PushResult::dropped_frame);
  EXPECT_EQ(sender.push(refine::DecodedTile{}), PushResult::dropped);

  std::vector<DecodeJob> batch;
  ASSERT_EQ(receiver.take_batch(0ms, batch), DecodeReceiver::Status::jobs);
  EXPECT_EQ(frame_ids(batch), (std::vector<std::uint32_t>{0, 1}));
  // Room again, but the deltas after a dropped frame would decode against a missing reference.
  EXPECT_EQ(sender.push(frame(3, false)), PushResult::dropped_frame);
  EXPECT_EQ(sender.push(BlocksJob{wire::Bytes{1}, 4}), PushResult::queued);
  EXPECT_EQ(sender.push(frame(4, true)), PushResult::queued);
  EXPECT_EQ(sender.push(frame(5, false)), PushResult::dropped_frame);  // two jobs wait: full
  ASSERT_EQ(receiver.take_batch(0ms, batch), DecodeReceiver::Status::jobs);
  EXPECT_EQ(batch.size(), 2u);
  EXPECT_EQ(frame_ids(batch), (std::vector<std::uint32_t>{4}));
}

TEST(DecodeQueue, ByteBoundDropsLargeFrames) {
  auto [sender, receiver] = DecodeQueue::make(10, 100);
  EXPECT_EQ(sender.push(frame(0, true, 60)), PushResult::queued);
  EXPECT_EQ(sender.push(frame(1, true, 41)), PushResult::dropped_frame);
  EXPECT_EQ(sender.push(frame(2, true, 40)), PushResult::queued);
}

TEST(DecodeQueue, ClosesWithItsEnds) {
  auto [sender, receiver] = DecodeQueue::make();
  std::vector<DecodeJob> batch;
  EXPECT_EQ(receiver.take_batch(1ms, batch), DecodeReceiver::Status::timed_out);
  {
    DecodeSender copy = sender;
    EXPECT_EQ(copy.push(frame(0, true)), PushResult::queued);
  }
  sender = DecodeSender{};  // the last sending end goes; the job already queued is still taken
  ASSERT_EQ(receiver.take_batch(1ms, batch), DecodeReceiver::Status::jobs);
  EXPECT_EQ(receiver.take_batch(1ms, batch), DecodeReceiver::Status::closed);

  auto [orphan, gone] = DecodeQueue::make();
  { DecodeReceiver dropped = std::move(gone); }
  EXPECT_EQ(orphan.push(frame(0, true)), PushResult::closed);
}

}  // namespace
}  // namespace varno::viewer
