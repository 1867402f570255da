#pragma once
// What the two-process tests share: the test signalling server with its relay on a thread of this process, the
// sharer's and the viewer's X servers, and one peer program on each, let into a session through the call layer.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "fixtures/signal_server.h"
#include "peer_process.h"
#include "peer_words.h"
#include "xvfb.h"

namespace varno::test::peer {

// A folder of its own under the test's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // The names of what it holds, sorted.
  [[nodiscard]] std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
};

// The signalling server and its embedded relay, running on a thread of their own.
class ServerThread {
 public:
  explicit ServerThread(fixture::SignalServer::Options options);
  ~ServerThread();
  ServerThread(const ServerThread&) = delete;
  ServerThread& operator=(const ServerThread&) = delete;
  fixture::SignalServer& server() { return *server_; }

 private:
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::unique_ptr<fixture::SignalServer> server_;
  std::thread thread_;
};

// How the media must go: the relay's faults that leave one path.
struct Forced {
  bool refused_links = false;  // the relay refuses WebSocket links
  bool no_forwarding = false;  // the relay's UDP port forwards nothing
  bool no_candidates = false;  // no direct path
};

inline constexpr Forced direct_path{};
inline constexpr Forced relay_udp_path{.refused_links = true, .no_candidates = true};
inline constexpr Forced relay_websocket_path{.no_forwarding = true, .no_candidates = true};

// The sharer's screen: the RGBA the viewer shows against the screen's BGRX as the X server holds it.
struct Screen {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgrx;
};

// Peak signal to noise over the colour channels; infinity when equal, 0 when the sizes differ.
[[nodiscard]] double psnr(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height,
                          const Screen& screen);
[[nodiscard]] std::optional<Screen> grab_screen(const std::string& display);
[[nodiscard]] std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);

class TwoPeers : public ::testing::Test {
 protected:
  struct Start {
    Forced forced = direct_path;
    std::optional<std::uint64_t> viewer_file_size_limit;
  };

  // Both programs leave first, each checked for a clean exit.
  void TearDown() override {
    viewer.reset();
    sharer.reset();
  }

  // The server, both displays (the sharer's with a still pattern and no pointer image) and both programs.
  void start(Start how);
  void start() { start(Start{}); }

  // Shares, joins by code (or by link), asks and approves; the path that the sharer's approval reports.
  [[nodiscard]] std::string let_in(bool by_link, bool control, bool clipboard);
  // Both sides wait for the session's end, as the UI does: the peer's control messages (requests for key
  // frames and refinement, display choices, file offers) take effect while these waits run.
  void wait_for_ends();
  // For the message of a call that failed with the session: each side's answer to its wait for the end, and
  // what each side's core wrote to its debug log.
  [[nodiscard]] std::string session_ends();

  // The viewer's next picture after the `after`-th: its number, and the RGBA in `rgba`; 0 when none came.
  std::uint64_t next_picture(std::uint64_t after, std::vector<std::uint8_t>& rgba, std::uint32_t& width,
                             std::uint32_t& height);

  // Waits for the pictures until one equals the sharer's screen; the first picture's PSNR goes to `first`.
  [[nodiscard]] bool pictures_reach_the_screen(double& first);

  std::optional<ServerThread> server;
  std::optional<platform::test_support::Xvfb> sharer_x;
  std::optional<platform::test_support::Xvfb> viewer_x;
  TempFolder work;
  std::optional<PeerProcess> sharer;
  std::optional<PeerProcess> viewer;
  // The tags of both sides' waits for the end.
  std::string sharer_end;
  std::string viewer_end;
};

}  // namespace varno::test::peer
