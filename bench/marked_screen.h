#pragma once
// A screen that changes with every picture and says which picture it shows: a drawing process puts numbered
// 1920 × 1080 pictures on the screen one after the other, each in one request (drawn off screen, then copied),
// with the number drawn as large black and white blocks in the top-left corner, and records in memory shared
// with the other processes when each number reached the screen. A viewer that reads the number from its own
// picture knows how old that picture is.
//
// Four scenes: desktop-like pictures that differ everywhere from one to the next (as much change as a screen can
// have; at the video's bit rate the coder cannot keep up and leaves blocks behind, the number among them), a
// desktop scrolling under the number, which changes every pixel but stays within the bit rate, a still desktop on
// which only the number changes, as small a change as a typed word, and a page of dense text drawn once, without
// a number, the hardest picture for the video to make sharp.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace varno::bench {

inline constexpr std::uint32_t marks = 65536;

// Lives in memory that the drawing process and every process forked after it share.
enum class Scene : std::uint8_t { changing_desktops, scrolling_desktop, number_only, text_page };

// The number's corner: 16 blocks of 32 pixels across, two rows of them.
inline constexpr std::uint32_t mark_width = 512;
inline constexpr std::uint32_t mark_height = 64;

struct DrawLog {
  std::atomic<Scene> scene{Scene::changing_desktops};
  // The drawing process draws while this holds and leaves the screen as it is otherwise.
  std::atomic<bool> drawing{false};
  // Nanoseconds from the start of one picture to the start of the next; 0: as fast as the X server takes them.
  std::atomic<std::int64_t> period_ns{0};
  std::atomic<std::uint64_t> pictures_drawn{0};
  // Steady-clock nanoseconds just before each picture was put on the screen, by number modulo `marks`.
  std::atomic<std::int64_t> shown_ns[marks];
  // Steady-clock nanoseconds just before the page of text was last put on the screen; 0 until then.
  std::atomic<std::int64_t> page_shown_ns{0};
};

// Screen change to the same change seen, over the pictures whose number could be read.
struct LatencyFigures {
  double median_ms = 0;
  double p95_ms = 0;
  int samples = 0;
  // Pictures or reads whose corner did not read as a number.
  int unread = 0;
};

// A zeroed log in shared anonymous memory, for the process's life; made before the processes that share it fork.
[[nodiscard]] DrawLog& make_shared_draw_log();

// Forks the drawing process for the display; the caller kills and reaps it.
pid_t start_marked_drawing(const std::string& display, DrawLog& log);

// The number (modulo `marks`) in the top-left corner of an RGBA picture, or none where the blocks do not read as
// one.
[[nodiscard]] std::optional<std::uint16_t> read_mark(const std::uint8_t* rgba, std::uint32_t width,
                                                     std::uint32_t height);

[[nodiscard]] std::int64_t steady_ns();

}  // namespace varno::bench
