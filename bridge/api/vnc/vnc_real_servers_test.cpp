// The VNC client against real servers of the distribution, on 127.0.0.1: x11vnc serving an Xvfb display, and
// Xvnc, an X server with its own VNC server. What the client shows is compared with what the X server holds.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "api/vnc/start_vnc.h"
#include "command_output.h"
#include "free_port.h"
#include "memory_clipboard.h"
#include "x11_test_client.h"
#include "x11_test_drawing.h"
#include "xvfb.h"

namespace varno::vnc {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using platform::test_support::Xvfb;
using StartResult = std::expected<std::shared_ptr<VncHandle>, VncFailure>;

template <class Predicate>
bool eventually(Predicate p, std::chrono::milliseconds wait = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!p()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// A server program, killed with its process group when the test ends. With a line wanted, its standard output
// (or the descriptor given by `fd`) is read until a line containing that text arrives.
class Process {
 public:
  Process(std::vector<std::string> argv, const std::string& display, int fd = 1) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      if (fds[1] == fd)
        ::fcntl(fd, F_SETFD, 0);
      else
        ::dup2(fds[1], fd);
      const int null = ::open("/dev/null", O_RDWR);
      if (fd != 2) ::dup2(null, 2);
      if (fd != 1) ::dup2(null, 1);
      if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    out_ = fds[0];
  }
  Process(const Process&) = delete;
  ~Process() {
    if (out_ >= 0) ::close(out_);
    if (pid_ <= 0) return;
    // A server that does not end on request within a few seconds is killed.
    ::kill(-pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
  }

  // The first line that contains `text`, or empty when the output ends or the wait runs out.
  std::string line_with(std::string_view text, std::chrono::milliseconds wait = 60s) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{.fd = out_, .events = POLLIN, .revents = 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char c;
      if (::read(out_, &c, 1) != 1) return {};
      if (c != '\n') {
        line += c;
      } else if (line.find(text) != std::string::npos) {
        return line;
      } else {
        line.clear();
      }
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

using platform::testing::MemoryClipboard;

// The display's root window as RGBA with alpha 255, read with GetImage.
std::optional<media::Picture> screen_image(const std::string& display) {
  auto x = platform::connect_x(display);
  if (!x) return std::nullopt;
  xcb_connection_t* c = x->connection.get();
  const auto w = x->screen->width_in_pixels, h = x->screen->height_in_pixels;
  media::Picture out{wire::Bytes(std::size_t{w} * h * 4), w, h};
  for (std::uint16_t row = 0; row < h; row += 64) {
    const auto rows = static_cast<std::uint16_t>(std::min<int>(64, h - row));
    platform::XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x->screen->root, 0, static_cast<std::int16_t>(row), w, rows, ~0u),
        nullptr));
    if (!image || xcb_get_image_data_length(image.get()) < w * rows * 4) return std::nullopt;
    const std::uint8_t* bgrx = xcb_get_image_data(image.get());
    for (std::size_t i = 0; i < std::size_t{w} * rows; ++i) {
      std::uint8_t* q = out.pixels.data() + (std::size_t{row} * w + i) * 4;
      q[0] = bgrx[i * 4 + 2], q[1] = bgrx[i * 4 + 1], q[2] = bgrx[i * 4], q[3] = 255;
    }
  }
  return out;
}

// A known pattern in BGRA: bands of colour with a checkerboard, some flat areas and some busy ones.
media::Picture pattern(std::uint32_t w, std::uint32_t h) {
  media::Picture p{wire::Bytes(std::size_t{w} * h * 4), w, h};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* q = p.pixels.data() + (std::size_t{y} * w + x) * 4;
      const bool busy = x > w / 2;
      q[0] = static_cast<std::uint8_t>(busy ? x * 7 + y * 3 : (y / 16) * 40);
      q[1] = static_cast<std::uint8_t>(busy ? x ^ y : ((x / 8 + y / 8) % 2) * 200);
      q[2] = static_cast<std::uint8_t>(busy ? y * 5 : 120);
      q[3] = 255;
    }
  return p;
}

std::string run_x(const Xvfb& x, std::vector<std::string> argv) {
  std::string out;
  x.run(argv, {}, &out);
  return out;
}

class RealServerTest : public ::testing::Test {
 protected:
  ~RealServerTest() override {
    handle_.reset();
    pool_.join();
    server_.reset();
    if (!passwd_file_.empty()) std::filesystem::remove(passwd_file_);
  }

  StartResult connect(std::uint16_t port, std::optional<std::string> password, VncServices services = {}) {
    services.pictures = &store_;
    services.clipboard = clipboard_;
    VncTarget target{"127.0.0.1", port, std::nullopt, std::move(password), false};
    // The server may still be opening its port.
    StartResult result = std::unexpected(VncFailure::couldNotConnect);
    (void)eventually([&] {
      result = net::co_spawn(pool_, start_vnc(target, services), net::use_future).get();
      return result || result.error() != VncFailure::couldNotConnect;
    });
    return result;
  }

  void start_x11vnc(const Xvfb& x, std::vector<std::string> extra = {}) {
    port_ = test::free_port();
    const std::string file = (std::filesystem::temp_directory_path() / ("varno-vnc-" + std::to_string(port_))).string();
    passwd_file_ = file;
    ASSERT_EQ(x.run({"x11vnc", "-storepasswd", "right-pw", file}), 0);
    // Without a window manager on the display, x11vnc holds back its use of XFIXES, and with it its watch of the
    // clipboard, for about half a minute after the first client; the display here never gets one.
    std::vector<std::string> argv = {"env", "X11VNC_AVOID_WINDOWS=never", "x11vnc", "-display", x.name(),
                                     "-rfbport", std::to_string(port_), "-localhost", "-rfbauth", file, "-shared",
                                     "-forever", "-nopw", "-norc", "-xrandr", "-cursor", "arrow", "-noxdamage",
                                     "-wait", "10", "-defer", "10"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    server_ = std::make_unique<Process>(argv, x.name());
    ASSERT_NE(server_->line_with("PORT="), "");
  }

  // Waits until the client's picture equals the display's pixels.
  void expect_same_picture(const std::string& display) {
    std::optional<media::Picture> shown, screen;
    const bool same = eventually([&] {
      shown = store_.picture_copy();
      screen = screen_image(display);
      return shown && screen && shown->width == screen->width && shown->pixels == screen->pixels;
    });
    EXPECT_TRUE(same) << "shown " << (shown ? shown->width : 0) << "x" << (shown ? shown->height : 0);
  }

  net::thread_pool pool_{2};
  video::PictureStore store_;
  std::shared_ptr<MemoryClipboard> clipboard_ = std::make_shared<MemoryClipboard>();
  std::shared_ptr<VncHandle> handle_;
  std::unique_ptr<Process> server_;
  std::uint16_t port_ = 0;
  std::string passwd_file_;
};

TEST_F(RealServerTest, X11vnc) {
  auto x = Xvfb::start(800, 600);
  ASSERT_TRUE(x);
  const media::Picture drawn = pattern(800, 600);
  platform::test_support::put_picture(x->name(), drawn, 0, 0);
  ASSERT_NO_FATAL_FAILURE(start_x11vnc(*x));

  EXPECT_EQ(connect(port_, "wrong-pw"), std::unexpected(VncFailure::signInRefused));
  EXPECT_EQ(connect(port_, std::nullopt), std::unexpected(VncFailure::passwordRequired));
  auto started = connect(port_, "right-pw");
  ASSERT_TRUE(started);
  handle_ = *started;
  EXPECT_EQ(handle_->screen_width(), 800u);

  {
    SCOPED_TRACE("the picture after ZRLE is the display's");
    expect_same_picture(x->name());
  }
  {
    SCOPED_TRACE("cursor shape");
    ASSERT_TRUE(eventually([&] { return handle_->cursor_serial() > 0 && handle_->cursor(); }));
    const auto cursor = *handle_->cursor();
    EXPECT_GT(cursor.width, 1u);
    EXPECT_EQ(cursor.rgba.size(), std::size_t{cursor.width} * cursor.height * 4);
    EXPECT_TRUE(std::ranges::any_of(cursor.rgba, [](std::uint8_t b) { return b == 255; }));
  }
  {
    SCOPED_TRACE("cut text from the server, sent as Latin-1");
    ASSERT_EQ(x->run({"xclip", "-selection", "clipboard", "-i"}, "caf\xC3\xA9 1"), 0);
    EXPECT_TRUE(eventually([&] { return clipboard_->text() == "caf\xC3\xA9 1"; }));
  }
  {
    SCOPED_TRACE("cut text to the server, sent as Latin-1");
    ASSERT_TRUE(clipboard_->set_text("from the client \xC3\xBC"));
    // x11vnc puts the bytes it received on the X clipboard as they came: the ü arrives as its one Latin-1 byte.
    std::string seen;
    EXPECT_TRUE(eventually([&] {
      seen = run_x(*x, {"xclip", "-selection", "clipboard", "-o"});
      return seen == "from the client \xFC";
    })) << seen;
  }
  {
    SCOPED_TRACE("pointer and keys on the server's display");
    platform::test_support::TestWindow window(x->name());
    ASSERT_TRUE(window.ok());
    handle_->send_pointer(0.25f, 0.5f, 0);
    EXPECT_TRUE(eventually([&] { return window.pointer() == std::pair{200, 300}; }));
    handle_->send_keyboard(0x00070004, true);  // A
    handle_->send_keyboard(0x00070004, false);
    const auto seen = window.events(2, 60s);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, XCB_KEY_PRESS);
    EXPECT_EQ(seen[0].keysym, 'a');
    EXPECT_EQ(seen[1].type, XCB_KEY_RELEASE);
  }
  handle_->stop();
  EXPECT_TRUE(net::co_spawn(pool_, handle_->wait_until_ended(), net::use_future).get());
}

TEST_F(RealServerTest, OlderHandshakesWithX11vnc) {
  auto x = Xvfb::start(320, 200);
  ASSERT_TRUE(x);
  for (const char* version : {"3.3", "3.7"}) {
    SCOPED_TRACE(version);
    ASSERT_NO_FATAL_FAILURE(start_x11vnc(*x, {"-rfbversion", version}));
    EXPECT_EQ(connect(port_, "wrong-pw"), std::unexpected(VncFailure::signInRefused));
    auto started = connect(port_, "right-pw");
    ASSERT_TRUE(started);
    EXPECT_EQ((*started)->screen_width(), 320u);
    EXPECT_TRUE(eventually([&] { return (*started)->updates_shown() > 0; }));
    started->reset();
    server_.reset();
    std::filesystem::remove(passwd_file_);
  }
}

TEST_F(RealServerTest, Xvnc) {
  const std::string file = (std::filesystem::temp_directory_path() / ("varno-xvnc-" + std::to_string(::getpid()))).string();
  passwd_file_ = file;
  ASSERT_EQ(test::run_command("x11vnc -storepasswd right-pw " + file + " 2>/dev/null").exit_status, 0);
  port_ = test::free_port();
  // Xvnc writes its display number to descriptor 3 once it takes clients.
  server_ = std::make_unique<Process>(
      std::vector<std::string>{"Xvnc", "-displayfd", "3", "-rfbport", std::to_string(port_), "-localhost",
                               "-interface", "127.0.0.1", "-SecurityTypes", "VncAuth", "-PasswordFile", file,
                               "-geometry", "640x360", "-depth", "24", "-nolisten", "tcp"},
      "", 3);
  const std::string number = server_->line_with("");
  ASSERT_NE(number, "");
  const std::string display = ":" + number;
  const media::Picture drawn = pattern(640, 360);
  platform::test_support::put_picture(display, drawn, 0, 0);

  EXPECT_EQ(connect(port_, "wrong-pw"), std::unexpected(VncFailure::signInRefused));
  auto started = connect(port_, "right-pw");
  ASSERT_TRUE(started);
  handle_ = *started;
  EXPECT_EQ(handle_->screen_width(), 640u);
  expect_same_picture(display);
  ASSERT_TRUE(eventually([&] { return handle_->cursor_serial() > 0; }));

  platform::test_support::TestWindow window(display);
  ASSERT_TRUE(window.ok());
  handle_->send_pointer(1.0f, 1.0f, 0);
  EXPECT_TRUE(eventually([&] { return window.pointer() == std::pair{639, 359}; }));
  handle_->send_text("q");
  const auto seen = window.events(2, 60s);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].keysym, 'q');

  // A new desktop size reaches the client, and the picture follows it.
  ASSERT_EQ(test::run_command("DISPLAY=" + display + " xrandr -s 800x600").exit_status, 0);
  EXPECT_TRUE(eventually([&] { return handle_->screen_width() == 800u && handle_->screen_height() == 600u; }));
  expect_same_picture(display);
}

}  // namespace
}  // namespace varno::vnc
