#include "calllayer/handle_table.h"

#include <gtest/gtest.h>

#include <system_error>

namespace varno::calllayer {
namespace {

// Counts up another entry of the same table while it is being dropped: only possible when the table's lock is
// free at that moment.
struct Probe {
  HandleTable* table;
  std::uint64_t other;
  bool* lock_was_free;
  ~Probe() {
    try {
      *lock_was_free = table->count_up(other) && table->count_down(other);
    } catch (const std::system_error&) {
      *lock_was_free = false;
    }
  }
};

TEST(HandleTable, DropsTheLastReferenceOutsideItsLock) {
  HandleTable table("ShareHandle");
  const std::uint64_t other = table.insert(std::make_shared<int>(1));
  bool lock_was_free = false;
  const std::uint64_t id = table.insert(std::make_shared<Probe>(Probe{&table, other, &lock_was_free}));
  ASSERT_TRUE(table.count_up(id));
  ASSERT_TRUE(table.count_down(id));
  EXPECT_EQ(table.references(id), 1u);
  ASSERT_TRUE(table.count_down(id));
  EXPECT_TRUE(lock_was_free);
  EXPECT_EQ(table.find(id), nullptr);
  EXPECT_FALSE(table.count_down(id));
}

TEST(HandleTable, AnObjectOutlivesItsEntryWhileACallHoldsIt) {
  HandleTable table("JoinHandle");
  auto object = std::make_shared<int>(7);
  const std::uint64_t id = table.insert(object);
  ASSERT_TRUE(table.count_up(id));  // the call's reference
  {
    CallHandle call(table, id, table.find(id));
    ASSERT_TRUE(table.count_down(id));  // the UI lets go meanwhile
    EXPECT_EQ(table.references(id), 1u);
    EXPECT_EQ(call.object<int>(), 7);
  }
  EXPECT_EQ(table.find(id), nullptr);
  EXPECT_EQ(object.use_count(), 1);
}

TEST(HandleTable, IdsWrapAtTheirLimitPastLiveOnes) {
  HandleTable table("VncHandle");
  EXPECT_EQ(table.insert(std::make_shared<int>(0)), 1u);
  EXPECT_EQ(table.insert(std::make_shared<int>(0)), 2u);
  table.set_next_id(HandleTable::last_id);
  EXPECT_EQ(table.insert(std::make_shared<int>(0)), HandleTable::last_id);
  EXPECT_EQ(table.insert(std::make_shared<int>(0)), 3u);
  ASSERT_TRUE(table.count_down(1));
  table.set_next_id(HandleTable::last_id);
  EXPECT_EQ(table.insert(std::make_shared<int>(0)), 1u);  // the limit is live; 1 is free again
}

}  // namespace
}  // namespace varno::calllayer
