#include "protocol-share/control/file_messages.h"

#include <gtest/gtest.h>

#include "protocol-share/control/clipboard_text.h"

namespace varno::share {
namespace {

TEST(FileMessages, DeclineReasonsAreThePositionPlusOne) {
  EXPECT_EQ(file_decline_to_wire(FileDeclineReason::declined), 1);
  EXPECT_EQ(file_decline_to_wire(FileDeclineReason::busy), 5);
  for (auto r : {FileDeclineReason::declined, FileDeclineReason::no_space, FileDeclineReason::too_large,
                 FileDeclineReason::not_allowed, FileDeclineReason::busy})
    EXPECT_EQ(file_decline_from_wire(file_decline_to_wire(r)), r);
  for (std::int32_t r : {0, 6, 9, -1}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(file_decline_from_wire(r), FileDeclineReason::declined);
  }
  const auto decline = make_file_decline(7, FileDeclineReason::declined);
  EXPECT_EQ(decline.SerializeAsString(), std::string("\x08\x07\x18\x01", 4));
  EXPECT_EQ(make_file_acceptance(7).SerializeAsString(), std::string("\x08\x07\x10\x01", 4));
}

TEST(FileMessages, OffersHoldOneToFiveFiles) {
  v1::FileOffer offer;
  EXPECT_FALSE(offer_file_count_acceptable(offer));
  for (int n = 1; n <= 5; ++n) {
    offer.add_files()->set_name("f");
    EXPECT_TRUE(offer_file_count_acceptable(offer)) << n;
  }
  offer.add_files()->set_name("f");
  EXPECT_FALSE(offer_file_count_acceptable(offer));
  EXPECT_EQ(file_decline_to_wire(FileDeclineReason::not_allowed), 4);
}

TEST(FileMessages, ChunkAndClipboardLimits) {
  const wire::Bytes full(file_chunk_limit, 0xAB);
  auto chunk = make_file_chunk(3, 1, full);
  EXPECT_EQ(chunk.offer_id(), 3u);
  EXPECT_EQ(chunk.file(), 1u);
  EXPECT_TRUE(file_chunk_within_limit(chunk));
  chunk.mutable_data()->push_back('\0');
  EXPECT_FALSE(file_chunk_within_limit(chunk));

  v1::ClipboardText text;
  EXPECT_TRUE(clipboard_text_ignored(text));
  text.set_text(std::string(clipboard_text_limit, 'a'));
  EXPECT_TRUE(clipboard_text_within_limit(text));
  EXPECT_FALSE(clipboard_text_ignored(text));
  text.mutable_text()->push_back('a');
  EXPECT_FALSE(clipboard_text_within_limit(text));
}

}  // namespace
}  // namespace varno::share
