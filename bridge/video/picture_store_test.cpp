#include "video/picture_store.h"

#include <gtest/gtest.h>

namespace varno::video {
namespace {

media::Picture filled(std::uint32_t width, std::uint32_t height, std::uint8_t value = 9) {
  return {wire::Bytes(std::size_t{width} * height * 4, value), width, height};
}

struct Shown {
  std::uint32_t width = 0, height = 0;
};

// Counts notifications and reads the picture's size from inside the listener, as the main program does.
class PictureStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    store.set_listener(
        [](void* context) {
          auto* self = static_cast<PictureStoreTest*>(context);
          Shown s;
          ASSERT_TRUE(self->store.size(s.width, s.height));
          self->notices.push_back(s);
        },
        this);
  }
  std::pair<std::uint32_t, std::uint32_t> shown_size() {
    std::uint32_t w = 0, h = 0;
    EXPECT_TRUE(store.size(w, h));
    return {w, h};
  }
  PictureStore store;
  std::vector<Shown> notices;
};

TEST_F(PictureStoreTest, ScalesDownToTheOnScreenSizeAndKeepsTheSource) {
  store.set_picture_size_on_screen(960, 1080);
  EXPECT_TRUE(notices.empty());  // no picture yet
  store.show_picture(filled(1920, 1080));
  EXPECT_EQ(shown_size(), std::pair(960u, 540u));
  EXPECT_EQ(store.picture_copy(), filled(1920, 1080));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].width, 960u);
}

TEST_F(PictureStoreTest, SmallPictureIsShownAsItIs) {
  store.set_picture_size_on_screen(960, 1080);
  store.show_picture(filled(960, 540, 3));
  EXPECT_EQ(shown_size(), std::pair(960u, 540u));
  EXPECT_EQ(store.picture_copy(), filled(960, 540, 3));
}

TEST_F(PictureStoreTest, TinyLimitGivesAtLeastOnePixelASide) {
  store.set_picture_size_on_screen(1, 1);
  store.show_picture(filled(1000, 10));
  EXPECT_EQ(shown_size(), std::pair(1u, 1u));
}

TEST_F(PictureStoreTest, SizeChangesShowThePictureAgainOnlyWhenTheyMatter) {
  store.show_picture(filled(1920, 1080));
  store.set_picture_size_on_screen(0, 0);  // no limit yet: nothing happens
  EXPECT_EQ(notices.size(), 1u);
  store.set_picture_size_on_screen(960, 540);
  EXPECT_EQ(shown_size(), std::pair(960u, 540u));
  store.set_picture_size_on_screen(960, 540);  // the same size again: nothing
  EXPECT_EQ(notices.size(), 2u);
  store.set_picture_size_on_screen(480, 540);  // rescaled from the source, not from the shown copy
  EXPECT_EQ(shown_size(), std::pair(480u, 270u));
  store.set_picture_size_on_screen(0, 0);  // back to full size
  EXPECT_EQ(shown_size(), std::pair(1920u, 1080u));
  EXPECT_EQ(store.picture_copy(), filled(1920, 1080));
  EXPECT_EQ(notices.size(), 4u);
}

TEST_F(PictureStoreTest, ClearForgetsPicturesButKeepsTheLimit) {
  store.set_picture_size_on_screen(960, 540);
  store.show_picture(filled(1920, 1080));
  store.clear_pictures();
  std::uint32_t w = 7, h = 7;
  EXPECT_FALSE(store.size(w, h));
  EXPECT_EQ(store.picture_copy(), std::nullopt);
  store.show_picture(filled(1920, 1080));
  EXPECT_EQ(shown_size(), std::pair(960u, 540u));
}

TEST_F(PictureStoreTest, CopyNeedsTheExactLength) {
  std::uint32_t w = 7, h = 7;
  EXPECT_FALSE(store.size(w, h));
  EXPECT_EQ(std::pair(w, h), std::pair(7u, 7u));  // untouched without a picture
  store.show_picture(filled(4, 2, 5));
  wire::Bytes out(4 * 2 * 4, 0);
  EXPECT_FALSE(store.copy(out.data(), out.size() - 1));
  EXPECT_EQ(out, wire::Bytes(32, 0));
  EXPECT_TRUE(store.copy(out.data(), out.size()));
  EXPECT_EQ(out, wire::Bytes(32, 5));
}

TEST_F(PictureStoreTest, NullListenerStoresWithoutNotice) {
  store.set_listener(nullptr, nullptr);
  store.show_picture(filled(4, 2));
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(shown_size(), std::pair(4u, 2u));
}

TEST(ShrinkToWidth, KeepsTheAspect) {
  EXPECT_EQ(shrink_to_width(filled(1920, 1080), 960).height, 540u);
  EXPECT_EQ(shrink_to_width(filled(1000, 1), 10).height, 1u);
  EXPECT_EQ(shrink_to_width(filled(100, 50), 0), filled(100, 50));
  EXPECT_EQ(shrink_to_width(filled(100, 50), 200), filled(100, 50));
}

}  // namespace
}  // namespace varno::video
