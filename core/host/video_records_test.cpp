#include "host/video_records.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

namespace varno::host {
namespace {

RawTile tile(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, std::size_t bytes = 0) {
  return {wire::Bytes(bytes ? bytes : std::size_t{w} * h * 4), x, y, w, h, 1, 1024};
}

TEST(RefineTileQueue, HoldsAtMostItsBytes) {
  RefineTileQueue queue;
  queue.push_tile(tile(0, 0, 64, 64, RefineTileQueue::max_total - 100));
  queue.push_tile(tile(0, 0, 64, 64, 101));  // one byte over
  EXPECT_EQ(queue.size(), 1u);
  queue.push_tile(tile(0, 0, 64, 64, 100));  // exactly the room left
  EXPECT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue.total(), RefineTileQueue::max_total);
}

TEST(RefineTileQueue, ChangedBlocksDropTheTilesTheyCover) {
  // Tiles on a 1024-pixel-wide grid: 16 blocks a row, so row 1 starts at block 16, in the bitmap's third byte.
  struct Case {
    const char* name;
    std::optional<wire::Bytes> bitmap;
    std::vector<std::uint32_t> kept_x;  // x of the tiles left, in order
  };
  const Case cases[] = {
      {"no bitmap drops every tile", std::nullopt, {}},
      {"nothing changed", wire::Bytes{0, 0, 0, 0}, {0, 64, 128, 192}},
      {"block 1 changed", wire::Bytes{0x02, 0, 0, 0}, {0, 128, 192}},
      {"block 18 (row 1) changed", wire::Bytes{0, 0, 0x04, 0}, {0, 64, 192}},
      {"bitmap too short for row 1", wire::Bytes{0, 0}, {0, 64, 192}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boost::asio::io_context io;
    RefineTileQueue queue;
    queue.push_tile(tile(0, 0, 64, 64));
    queue.push_tile(tile(64, 0, 64, 64));
    queue.push_tile(tile(128, 64, 64, 64));     // block 18
    queue.push_tile(tile(192, 0, 0, 64, 16));   // no width: covers no block
    queue.drop_changed(c.bitmap);
    std::vector<std::uint32_t> kept;
    while (queue.size() > 0) {
      boost::asio::co_spawn(io, queue.wait_next_queued_item(),
                            [&](std::exception_ptr, RawTile t) { kept.push_back(t.x); });
      io.run();
      io.restart();
    }
    EXPECT_EQ(kept, c.kept_x);
    EXPECT_EQ(queue.total(), 0u);
  }
}

TEST(RefineTileQueue, WaitingTakerWakesForAPushedTile) {
  boost::asio::io_context io;
  RefineTileQueue queue;
  std::optional<RawTile> taken;
  boost::asio::co_spawn(io, queue.wait_next_queued_item(), [&](std::exception_ptr, RawTile t) { taken = t; });
  io.poll();
  EXPECT_FALSE(taken);
  queue.push_tile(tile(64, 0, 64, 64));
  io.poll();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->x, 64u);
}

}  // namespace
}  // namespace varno::host
