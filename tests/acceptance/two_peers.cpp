#include "two_peers.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <utility>

#include "xcb_owners.h"

namespace varno::test::peer {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fixture::SignalServer::Options server_options(Forced forced) {
  fixture::SignalServer::Options options;
  options.embed_relay = true;
  options.relay_udp.forward = !forced.no_forwarding;
  options.relay_faults.refuse_links = forced.refused_links;
  options.strip_candidates = forced.no_candidates;
  return options;
}

}  // namespace

TempFolder::TempFolder() {
  std::string name = (fs::path(::testing::TempDir()) / "two-peers-XXXXXX").string();
  if (::mkdtemp(name.data()) != nullptr) path_ = name;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::names() const {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(path_)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

ServerThread::ServerThread(fixture::SignalServer::Options options)
    : work_(boost::asio::make_work_guard(io_)),
      server_(std::make_unique<fixture::SignalServer>(io_.get_executor(), std::move(options))),
      thread_([this] { io_.run(); }) {}

ServerThread::~ServerThread() {
  server_.reset();
  work_.reset();
  io_.stop();
  thread_.join();
}

double psnr(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height, const Screen& screen) {
  if (width != screen.width || height != screen.height || rgba.size() != screen.bgrx.size()) return 0;
  double sum = 0;
  for (std::size_t at = 0; at < rgba.size(); at += 4)
    for (int c = 0; c < 3; ++c) {
      const double d = double(rgba[at + c]) - double(screen.bgrx[at + 2 - c]);
      sum += d * d;
    }
  if (sum == 0) return INFINITY;
  const double mse = sum / double(rgba.size() / 4 * 3);
  return 10 * std::log10(255.0 * 255.0 / mse);
}

std::optional<Screen> grab_screen(const std::string& display) {
  auto x = platform::connect_x(display);
  if (!x) return std::nullopt;
  xcb_connection_t* c = x->connection.get();
  const auto& root = *x->screen;
  platform::XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root.root, 0, 0, root.width_in_pixels, root.height_in_pixels,
                    ~0u),
      nullptr));
  if (!image) return std::nullopt;
  const std::uint8_t* data = xcb_get_image_data(image.get());
  Screen s{root.width_in_pixels, root.height_in_pixels, {}};
  s.bgrx.assign(data, data + xcb_get_image_data_length(image.get()));
  if (s.bgrx.size() != std::size_t(s.width) * s.height * 4) return std::nullopt;
  return s;
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void TwoPeers::start(Start how) {
  server.emplace(server_options(how.forced));
  if (auto x = platform::test_support::Xvfb::start(640, 480)) sharer_x.emplace(std::move(*x));
  if (auto x = platform::test_support::Xvfb::start(320, 240)) viewer_x.emplace(std::move(*x));
  ASSERT_TRUE(sharer_x && viewer_x) << "Xvfb did not start";
  ASSERT_TRUE(sharer_x->show_flat_desktop());

  const auto url = server->server().url();
  fs::create_directories(work.path() / "sharer-home");
  fs::create_directories(work.path() / "viewer-home");
  sharer.emplace(PeerProcess::Options{sharer_x->name(), url, (work.path() / "sharer-home").string(), std::nullopt});
  viewer.emplace(
      PeerProcess::Options{viewer_x->name(), url, (work.path() / "viewer-home").string(), how.viewer_file_size_limit});
  ASSERT_TRUE(sharer->ok()) << "the sharer's program did not start";
  ASSERT_TRUE(viewer->ok()) << "the viewer's program did not start";
}

std::string TwoPeers::let_in(bool by_link, bool control, bool clipboard) {
  const auto started = sharer->call("share");
  EXPECT_TRUE(started.ok()) << started.failure();
  const auto request = sharer->send("wait_request");
  std::string target;
  if (by_link) {
    const auto link = sharer->call("link");
    EXPECT_TRUE(link.ok()) << link.failure();
    target = link.word(0);
  } else {
    const auto code = sharer->call("code");
    EXPECT_TRUE(code.ok()) << code.failure();
    EXPECT_EQ(code.word(0).size(), 12u);
    target = text_word(code.word(0));
  }
  const auto joined = viewer->call("join " + target);
  EXPECT_TRUE(joined.ok()) << joined.failure();
  EXPECT_EQ(joined.word(0), "Somchai");
  const auto asked = viewer->send("ask");
  const auto requester = sharer->result(request);
  EXPECT_TRUE(requester.ok()) << requester.failure();
  EXPECT_EQ(requester.word(0), "Noy");
  const auto approved =
      sharer->call(std::string("approve ") + (control ? "1" : "0") + " " + (clipboard ? "1" : "0"));
  EXPECT_TRUE(approved.ok()) << approved.failure();
  const auto granted = viewer->result(asked);
  EXPECT_TRUE(granted.ok()) << granted.failure();
  EXPECT_EQ(granted.word(0), control ? "1" : "0");
  return approved.word(0);
}

void TwoPeers::wait_for_ends() {
  sharer_end = sharer->send("ended");
  viewer_end = viewer->send("ended");
}

std::string TwoPeers::session_ends() {
  std::string out;
  const auto tell = [&out](const char* side, PeerProcess& peer, const std::string& tag) {
    // A session that ended answers its wait at once; one that runs on does not answer at all.
    const auto ended = tag.empty() ? Answer{} : peer.result(tag, 10s);
    out += std::string("\n") + side + "'s wait for the end: " + (ended.status == "none" ? "no answer" : ended.ok() ? "ok" : ended.failure());
    out += std::string("\n") + side + "'s debug log:\n" + peer.debug_log();
  };
  if (sharer) tell("the sharer", *sharer, std::exchange(sharer_end, {}));
  if (viewer) tell("the viewer", *viewer, std::exchange(viewer_end, {}));
  return out;
}

std::uint64_t TwoPeers::next_picture(std::uint64_t after, std::vector<std::uint8_t>& rgba, std::uint32_t& width,
                                     std::uint32_t& height) {
  const auto file = work.path() / "picture.rgba";
  const auto a = viewer->call("picture " + text_word(file.string()) + " " + std::to_string(after));
  if (!a.ok()) {
    ADD_FAILURE() << "no picture: " << a.failure();
    return 0;
  }
  rgba = read_bytes(file);
  width = static_cast<std::uint32_t>(std::stoul(a.word(1)));
  height = static_cast<std::uint32_t>(std::stoul(a.word(2)));
  return std::stoull(a.word(0));
}

bool TwoPeers::pictures_reach_the_screen(double& first) {
  const auto screen = grab_screen(sharer_x->name());
  if (!screen) {
    ADD_FAILURE() << "the sharer's screen cannot be read";
    return false;
  }
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0, height = 0;
  std::uint64_t number = next_picture(0, rgba, width, height);
  first = psnr(rgba, width, height, *screen);
  // Refinement sends the lost detail of a still screen until the picture is exact; every step is a new picture.
  const auto limit = std::chrono::steady_clock::now() + 3min;
  double now = first;
  while (number != 0 && !std::isinf(now) && std::chrono::steady_clock::now() < limit) {
    number = next_picture(number, rgba, width, height);
    now = psnr(rgba, width, height, *screen);
  }
  return std::isinf(now);
}

}  // namespace varno::test::peer
