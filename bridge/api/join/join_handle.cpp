#include "api/join/join_handle.h"

#include "api/share/peer_info_convert.h"
#include "session/control/video_stats.h"

namespace varno::api {

namespace {

ConnectionPath path_of(std::uint32_t code) {
  switch (code) {
    case 1: return ConnectionPath::direct;
    case 2: return ConnectionPath::quicRelay;
    case 3: return ConnectionPath::wssRelay;
    default: return ConnectionPath::unknown;
  }
}

// The sharer's platform texts whose keyboards follow Apple's modifier conventions.
bool apple_platform(const std::string& os) { return os == "macOS" || os == "iOS"; }

}  // namespace

JoinHandle::JoinHandle(session::JoinedShare joined, boost::asio::any_io_executor executor)
    : sharer_(to_api(joined.sharer)),
      join_id_(joined.join_id),
      input_(input::InputState::make(apple_platform(sharer_.os))),
      stage_(ViewerStage{ViewerJoined{std::move(joined)}}),
      session_tasks_(std::move(executor)) {}

JoinHandle::~JoinHandle() { stop_side_tasks(); }

void JoinHandle::stop_side_tasks() {
  if (auto files = files_.get()) (*files)->stop();
  if (auto pieces = clipboard_.get(); pieces && pieces->following) pieces->following->stop();
  // The video tasks end by themselves once the session's link is closed; they are not left to find that out. The
  // decoder thread ends with them. A join runs one session at most, so they are not started again.
  session_tasks_.stop();
}

bool JoinHandle::clipboard_open() const {
  auto pieces = clipboard_.get();
  return pieces && pieces->gate.is_open();
}

boost::asio::awaitable<ClipboardSendStatus> JoinHandle::send_clipboard_text(std::string text) {
  auto pieces = clipboard_.get();
  if (!pieces) co_return ClipboardSendStatus::notOpen;
  auto send = pieces->writer->send(std::move(text));
  co_return co_await std::move(send);
}

boost::asio::awaitable<std::optional<std::string>> JoinHandle::next_clipboard_text() {
  auto pieces = clipboard_.get();
  if (!pieces) co_return std::nullopt;
  auto next = pieces->reader->next_peer_text();
  co_return co_await std::move(next);
}

RemoteDisplays JoinHandle::displays() const {
  RemoteDisplays answer;
  auto list = displays_.get();
  if (!list) return answer;
  const auto current = (*list)->get();
  for (const auto& display : current.displays)
    answer.displays.push_back(RemoteDisplay{display.id, display.width, display.height});
  answer.shown = current.shown;
  return answer;
}

VideoStats JoinHandle::video_stats() const {
  VideoStats stats{.frames_received = media_->counters->frames.load(),
                   .bytes_received = media_->counters->bytes.load(),
                   .picture_width = media_->picture->last_width.load(),
                   .picture_height = media_->picture->last_height.load(),
                   .other_count = media_->picture->decode_failures.load(),
                   .path = path_of(path_code_.load())};
  if (auto cells = admin_status_.get()) {
    stats.admin_unreachable = session::VideoStats::flag_a(**cells);
    // The sharer's add-on refuses this build.
    stats.add_on_refuses = session::VideoStats::unreachable_reason(**cells) == 2;
    stats.screen_hidden = session::VideoStats::flag_b(**cells);
  }
  return stats;
}

std::string JoinHandle::update_offered() const {
  auto parts = update_wiring_.get();
  if (!parts) return {};
  return parts->offered->offered_version();
}

void JoinHandle::note_activity() const {
  auto activity = activity_.get();
  if (activity && *activity) (*activity)->note();
}

void JoinHandle::publish(const session::ViewerSession& session) {
  path_code_.store(static_cast<std::uint32_t>(session.parts.path));
  (void)admin_status_.set(session.status());
  (void)files_.set(std::make_shared<session::FileSession>(session.parts.files.clone()));
  (void)displays_.set(session.parts.targets->displays);
  (void)update_wiring_.set(ViewerUpdateWiring{session.parts.control_sender, session.parts.targets->update_offer});
  (void)activity_.set(session.parts.activity);
}

}  // namespace varno::api
