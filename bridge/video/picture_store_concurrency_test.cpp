// The picture store under several threads at once: a decoder storing pictures, the UI changing the on-screen
// size, and the main program reading through the exports, in and out of its listener.
#include "video/picture_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "video/video_exports.h"

namespace varno::video {
namespace {

// Every picture is one value, its width, which scaling keeps: a copy that mixes two pictures shows.
media::Picture picture_of_width(std::uint32_t width) {
  return {wire::Bytes(std::size_t{width} * 90 * 4, static_cast<std::uint8_t>(width)), width, 90};
}

bool uniform(const wire::Bytes& copy) {
  return std::ranges::all_of(copy, [&](std::uint8_t b) { return b == copy.front(); });
}

struct Reader {
  std::atomic<int> copies{0};
  std::atomic<int> torn{0};

  void read() {
    std::uint32_t width = 0, height = 0;
    if (!varno_video_size(&width, &height)) return;
    wire::Bytes copy(std::size_t{width} * height * 4);
    if (!varno_video_copy(copy.data(), copy.size())) return;  // the picture changed size in between
    ++copies;
    if (!uniform(copy)) ++torn;
  }
  static void listener(void* context) { static_cast<Reader*>(context)->read(); }
};

TEST(PictureStoreConcurrency, ReadersSeeWholePictures) {
  clear_pictures();
  Reader reader;
  varno_video_set_listener(&Reader::listener, &reader);
  std::atomic<bool> done{false};

  std::thread decoder([&] {
    for (std::uint32_t i = 0; i < 100; ++i) show_picture(picture_of_width(100 + i % 60));
  });
  std::thread ui([&] {
    for (std::uint32_t i = 0; !done; ++i) {
      set_picture_size_on_screen(i % 3 == 0 ? 0 : 120, i % 3 == 0 ? 0 : 80);
      (void)picture_copy();
    }
  });
  std::thread main_program([&] {
    while (!done) reader.read();
  });
  decoder.join();
  done = true;
  ui.join();
  main_program.join();
  varno_video_set_listener(nullptr, nullptr);
  set_picture_size_on_screen(0, 0);

  EXPECT_GT(reader.copies.load(), 0);
  EXPECT_EQ(reader.torn.load(), 0);
}

}  // namespace
}  // namespace varno::video
