// One side of a share for the two-process tests: it loads libvarno_bridge.so and drives it only through the UI's
// half of the call layer, as the application does, on commands read line by line from stdin:
//   <tag> <command> <words...>
// Each command is answered with one line "<tag> ok <words...>", "<tag> fail <failure>" or "<tag> panic <hex>",
// when its call answers; waits answer later, so several may be open at once. Texts travel as hex words.
//   share_peer <signalling url> [--file-size-limit <bytes>]
// The end of stdin ends the program, which lets go of its handles first.
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api_client.h"
#include "calllayer/core_lib.h"
#include "calllayer/session_starts.h"
#include "peer_words.h"
#include "reply_loop.h"

// The loaded core's runtime threads are still running at exit with dynamic TLS of the library, which
// LeakSanitizer's tracer cannot walk on this glibc; leaks are not checked in this program.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace varno::test::peer {
namespace {

using app::CallLayerPanic;
using app::NoFailure;
using app::Outcome;
using F = api::ShareFailure;

// Answers go to the test on the stdout the program started with; anything else written to stdout goes to stderr.
int answers = -1;

void answer(const std::string& tag, const std::string& words) {
  const std::string line = tag + " " + words + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(answers, line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string panic_words(const CallLayerPanic& p) { return "panic " + text_word(p.text); }

template <class E>
std::string failure_words(const E& error) {
  if constexpr (std::is_same_v<E, CallLayerPanic>) {
    return panic_words(error);
  } else {
    if (const auto* p = std::get_if<CallLayerPanic>(&error)) return panic_words(*p);
    const auto name = api::to_string(std::get<0>(error));
    return "fail " + std::string(name.substr(name.find('.') + 1));
  }
}

// Answers an outcome: "ok" and what `words` makes of the value, or its failure.
template <class T, class E, class W>
void answer_outcome(const std::string& tag, const std::expected<T, E>& outcome, W words) {
  if (!outcome) return answer(tag, failure_words(outcome.error()));
  if constexpr (std::is_void_v<T>) {
    answer(tag, "ok");
  } else {
    const std::string w = words(*outcome);
    answer(tag, w.empty() ? "ok" : "ok " + w);
  }
}

const auto nothing = [](const auto&) { return std::string(); };
const auto flag = [](bool b) { return std::string(b ? "1" : "0"); };

template <class T, class F2, class W>
app::Done<T, F2> reply_to(std::string tag, W words) {
  return [tag = std::move(tag), words](Outcome<T, F2> outcome) { answer_outcome(tag, outcome, words); };
}

std::string path_word(api::ConnectionPath path) {
  const auto name = api::to_string(path);
  return std::string(name.substr(name.find('.') + 1));
}

std::string update_words(const std::optional<api::FileUpdate>& update) {
  if (!update) return "none";
  auto name = std::string(api::to_string(update->kind));
  std::string out = name.substr(name.find('.') + 1) + " " + std::to_string(update->offer_id) + " " +
                    (update->incoming ? "1" : "0") + " " + std::to_string(update->done) + " " +
                    std::to_string(update->total) + " " +
                    std::to_string(static_cast<int>(update->decline_reason)) + " " +
                    std::to_string(static_cast<int>(update->stop_reason)) + " " +
                    std::to_string(update->files.size());
  for (const auto& f : update->files) out += " " + text_word(f.name) + " " + std::to_string(f.size);
  for (const auto& p : update->saved_paths) out += " " + text_word(p);
  return out;
}

api::PeerInfo me(const std::string& name) {
  return api::PeerInfo{.typed_name = name, .kind = "laptop", .os = "Linux", .app_version = "1.0.4",
                       .device_name = name + "-pc", .photo = {}, .staff_badge = ""};
}

// The picture exports of the same library, as the main program binds them.
struct VideoExports {
  bool (*size)(std::uint32_t*, std::uint32_t*) = nullptr;
  bool (*copy)(std::uint8_t*, std::size_t) = nullptr;
  void (*set_listener)(void (*)(void*), void*) = nullptr;
};

class Peer {
 public:
  explicit Peer(ReplyLoop& loop) : loop_(loop) {}

  void bind_video() {
    void* library = ::dlopen(VARNO_BRIDGE_PATH, RTLD_NOW);
    if (library == nullptr) return;
    video_.size = reinterpret_cast<decltype(video_.size)>(::dlsym(library, "varno_video_size"));
    video_.copy = reinterpret_cast<decltype(video_.copy)>(::dlsym(library, "varno_video_copy"));
    video_.set_listener = reinterpret_cast<decltype(video_.set_listener)>(::dlsym(library, "varno_video_set_listener"));
    if (video_.set_listener) video_.set_listener(&Peer::on_picture, this);
  }
  void unbind_video() {
    if (video_.set_listener) video_.set_listener(nullptr, nullptr);
  }

  void run(const std::string& line) {
    const auto w = words_of(line);
    if (w.size() < 2) return;
    const std::string& tag = w[0];
    const std::string& command = w[1];
    const auto it = commands().find(command);
    if (it == commands().end()) return answer(tag, "panic " + text_word("no command " + command));
    try {
      it->second(*this, tag, std::vector<std::string>(w.begin() + 2, w.end()));
    } catch (const std::exception& e) {
      answer(tag, "panic " + text_word(std::string("bad words: ") + e.what()));
    }
  }

 private:
  using Words = std::vector<std::string>;
  using Command = std::function<void(Peer&, const std::string&, const Words&)>;

  static const std::map<std::string, Command>& commands() {
    static const std::map<std::string, Command> table = {
        {"share", [](Peer& p, const std::string& tag, const Words&) {
           app::startShare(me("Somchai"), [&p, tag](Outcome<app::ShareHandleImpl, F> started) {
             if (started) p.share_.emplace(std::move(*started));
             answer_outcome(tag, started, nothing);
           });
         }},
        {"join", [](Peer& p, const std::string& tag, const Words& w) {
           app::startJoin("", "1.0.4", word_text(w.at(0)), [&p, tag](Outcome<app::JoinHandleImpl, F> joined) {
             answer_outcome(tag, joined, [](const app::JoinHandleImpl& j) { return j.sharer()->typed_name; });
             if (joined) p.join_.emplace(std::move(*joined));
           });
         }},
        {"code", [](Peer& p, const std::string& tag, const Words&) {
           p.share_->requestCode(reply_to<std::string, F>(tag, [](const std::string& c) { return c; }));
         }},
        {"link", [](Peer& p, const std::string& tag, const Words&) {
           answer_outcome(tag, p.share_->link(), [](const std::string& l) { return text_word(l); });
         }},
        {"wait_request", [](Peer& p, const std::string& tag, const Words&) {
           p.share_->waitForRequest(reply_to<api::PeerInfo, F>(tag, [](const api::PeerInfo& i) { return i.typed_name; }));
         }},
        {"wait_withdrawn", [](Peer& p, const std::string& tag, const Words&) {
           p.share_->waitUntilWithdrawn(reply_to<bool, F>(tag, flag));
         }},
        // "ask", or "ask <name> <system>" for a requester who calls themself and their system that.
        {"ask", [](Peer& p, const std::string& tag, const Words& w) {
           api::PeerInfo asker = me(w.empty() ? "Noy" : word_text(w.at(0)));
           if (w.size() > 1) asker.os = word_text(w.at(1));
           p.join_->requestAccess(asker, reply_to<bool, F>(tag, flag));
         }},
        {"approve", [](Peer& p, const std::string& tag, const Words& w) {
           p.share_->approve(w.at(0) == "1", w.at(1) == "1", reply_to<api::ConnectionPath, F>(tag, path_word));
         }},
        {"first_frame", [](Peer& p, const std::string& tag, const Words&) {
           p.share_->waitForFirstFrame(reply_to<void, F>(tag, nothing));
         }},
        {"ended", [](Peer& p, const std::string& tag, const Words&) {
           if (p.share_) return p.share_->waitUntilEnded(reply_to<void, F>(tag, nothing));
           p.join_->waitUntilEnded(reply_to<void, F>(tag, nothing));
         }},
        {"stop", [](Peer& p, const std::string& tag, const Words&) {
           if (p.share_) return p.share_->stop(reply_to<void, F>(tag, nothing));
           p.join_->stop(reply_to<void, F>(tag, nothing));
         }},
        // Lets go of every handle this side holds, as a UI that closes its window.
        {"drop", [](Peer& p, const std::string& tag, const Words&) {
           p.files_.reset();
           p.share_.reset();
           p.join_.reset();
           answer(tag, "ok");
         }},
        {"stats", [](Peer& p, const std::string& tag, const Words&) {
           answer_outcome(tag, p.join_->videoStats(), [](const api::VideoStats& s) {
             return path_word(s.path) + " " + std::to_string(s.frames_received) + " " +
                    std::to_string(s.picture_width) + " " + std::to_string(s.picture_height);
           });
         }},
        {"displays", [](Peer& p, const std::string& tag, const Words&) {
           answer_outcome(tag, p.join_->displays(), [](const api::RemoteDisplays& d) {
             std::string out = std::to_string(d.shown) + " " + std::to_string(d.displays.size());
             for (const auto& x : d.displays)
               out += " " + std::to_string(x.id) + " " + std::to_string(x.width) + " " + std::to_string(x.height);
             return out;
           });
         }},
        {"show_display", [](Peer& p, const std::string& tag, const Words& w) {
           p.join_->showDisplay(std::stoul(w.at(0)), reply_to<void, F>(tag, nothing));
         }},
        // The next picture stored after the `after`-th, written to a file as RGBA: "<number> <width> <height>".
        {"picture", [](Peer& p, const std::string& tag, const Words& w) {
           p.pictures_wanted_.push_back({tag, word_text(w.at(0)), std::stoull(w.at(1))});
           p.answer_pictures();
         }},
        // From now on, the longest time between two stored pictures is kept.
        {"gap_start", [](Peer& p, const std::string& tag, const Words&) {
           p.last_picture_ = std::chrono::steady_clock::now();
           p.longest_gap_ = {};
           answer(tag, "ok");
         }},
        {"longest_gap", [](Peer& p, const std::string& tag, const Words&) {
           answer(tag, "ok " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(p.longest_gap_).count()));
         }},
        {"set_clipboard", [](Peer& p, const std::string& tag, const Words& w) {
           p.share_->setClipboard(w.at(0) == "1", reply_to<bool, F>(tag, flag));
         }},
        {"move", [](Peer& p, const std::string& tag, const Words& w) {
           answer_outcome(tag, p.join_->sendMouseMove(std::stof(w.at(0)), std::stof(w.at(1))), nothing);
         }},
        {"button", [](Peer& p, const std::string& tag, const Words& w) {
           answer_outcome(tag,
                          p.join_->sendMouseButton(static_cast<api::PointerButton>(std::stoi(w.at(0))), w.at(1) == "1",
                                                   std::stof(w.at(2)), std::stof(w.at(3))),
                          nothing);
         }},
        {"key", [](Peer& p, const std::string& tag, const Words& w) {
           answer_outcome(tag, p.join_->sendKeyboard(std::stoul(w.at(0), nullptr, 16), w.at(1) == "1"), nothing);
         }},
        {"text", [](Peer& p, const std::string& tag, const Words& w) {
           answer_outcome(tag, p.join_->sendText(word_text(w.at(0))), nothing);
         }},
        {"files", [](Peer& p, const std::string& tag, const Words&) {
           auto files = p.share_ ? p.share_->files() : p.join_->files();
           if (files && files->has_value()) {
             p.files_.emplace(std::move(**files));
             return answer(tag, "ok");
           }
           answer(tag, files ? "fail none" : panic_words(files.error()));
         }},
        // send <name> <path> [<name> <path> ...]
        {"send", [](Peer& p, const std::string& tag, const Words& w) {
           std::vector<api::PickedFile> picked;
           for (std::size_t i = 0; i + 1 < w.size(); i += 2)
             picked.push_back({word_text(w[i]), word_text(w[i + 1]), std::nullopt});
           p.files_->send(picked, reply_to<std::uint32_t, api::FileOfferFailure>(
                                      tag, [](std::uint32_t id) { return std::to_string(id); }));
         }},
        {"update", [](Peer& p, const std::string& tag, const Words&) {
           p.files_->nextUpdate(reply_to<std::optional<api::FileUpdate>, NoFailure>(tag, update_words));
         }},
        // accept <offer> <folder> <name>...
        {"accept", [](Peer& p, const std::string& tag, const Words& w) {
           std::vector<std::string> names;
           for (std::size_t i = 2; i < w.size(); ++i) names.push_back(word_text(w[i]));
           answer_outcome(tag, p.files_->acceptIntoFolder(std::stoul(w.at(0)), word_text(w.at(1)), names), flag);
         }},
        {"decline", [](Peer& p, const std::string& tag, const Words& w) {
           answer_outcome(tag,
                          p.files_->decline(std::stoul(w.at(0)), static_cast<api::FileDeclineReason>(std::stoi(w.at(1)))),
                          nothing);
         }},
        {"cancel", [](Peer& p, const std::string& tag, const Words& w) {
           answer_outcome(tag, p.files_->cancel(std::stoul(w.at(0)), w.at(1) == "1"), nothing);
         }},
    };
    return table;
  }

  // Called on the thread that stored the picture.
  static void on_picture(void* self) {
    auto* peer = static_cast<Peer*>(self);
    peer->stored_.fetch_add(1);
    peer->loop_.post([peer, at = std::chrono::steady_clock::now()] {
      if (peer->last_picture_) peer->longest_gap_ = std::max(peer->longest_gap_, at - *peer->last_picture_);
      if (peer->last_picture_) peer->last_picture_ = at;
      peer->answer_pictures();
    });
  }

  void answer_pictures() {
    std::erase_if(pictures_wanted_, [&](const PictureWanted& want) {
      const std::uint64_t number = stored_.load();
      if (number <= want.after) return false;
      std::uint32_t width = 0, height = 0;
      if (!video_.size || !video_.size(&width, &height)) return false;
      std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
      // The picture may have changed size since: the next one answers then.
      if (!video_.copy(rgba.data(), rgba.size())) return false;
      std::ofstream(want.path, std::ios::binary).write(reinterpret_cast<const char*>(rgba.data()), rgba.size());
      answer(want.tag, "ok " + std::to_string(number) + " " + std::to_string(width) + " " + std::to_string(height));
      return true;
    });
  }

  struct PictureWanted {
    std::string tag;
    std::string path;
    std::uint64_t after;
  };

  ReplyLoop& loop_;  // the UI's event loop: the core's replies and the commands from stdin run there
  VideoExports video_;
  std::atomic<std::uint64_t> stored_{0};
  std::vector<PictureWanted> pictures_wanted_;
  std::optional<std::chrono::steady_clock::time_point> last_picture_;  // set by gap_start
  std::chrono::steady_clock::duration longest_gap_{};
  std::optional<app::ShareHandleImpl> share_;
  std::optional<app::JoinHandleImpl> join_;
  std::optional<app::FileHandleImpl> files_;
};

}  // namespace
}  // namespace varno::test::peer

int main(int argc, char** argv) {
  using namespace varno::test::peer;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <signalling url> [--file-size-limit <bytes>]\n", argv[0]);
    return 2;
  }
  if (argc == 4 && std::string(argv[2]) == "--file-size-limit") {
    // A full disk without root: writes past the limit fail with EFBIG instead of ending the program.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = std::stoull(argv[3]);
    const rlimit r{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0) return 2;
  }
  answers = ::dup(1);
  ::dup2(2, 1);

  varno::test::ReplyLoop loop;
  std::optional<bool> started;
  varno::app::CoreLib::get().init(
      {VARNO_BRIDGE_PATH, loop.poster(), argv[1]},
      [&](std::expected<void, std::string> r) {
        if (!r) std::fprintf(stderr, "the core did not start: %s\n", r.error().c_str());
        started = r.has_value();
      });
  loop.run_until([&] { return started.has_value(); });
  if (!*started) return 1;

  Peer peer(loop);
  peer.bind_video();
  bool input_ended = false;
  std::thread reader([&loop, &peer, &input_ended] {
    for (std::string line; std::getline(std::cin, line);) loop.post([&peer, line] { peer.run(line); });
    loop.post([&input_ended] { input_ended = true; });
  });
  answer("0", "ready");
  loop.run_until([&] { return input_ended; });
  reader.join();
  peer.unbind_video();
  // The core's threads may still answer calls that were waiting; they post to the loop, so they stop first.
  varno::app::CoreLib::get().shut_down();
  return 0;
}
