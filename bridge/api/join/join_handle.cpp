#include "api/join/join_handle.h"

#include "api/share/peer_info_convert.h"
#include "session/video_stats.h"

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

}  // namespace

JoinHandle::JoinHandle(session::JoinedShare joined)
    : sharer_(to_api(joined.sharer)),
      join_id_(joined.join_id),
      stage_(ViewerStage{ViewerJoined{std::move(joined)}}) {}

JoinHandle::~JoinHandle() { stop_side_tasks(); }

void JoinHandle::stop_side_tasks() {
  if (auto files = files_.get()) (*files)->stop();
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
  VideoStats stats{.frames_received = view_state_->frames_received.load(),
                   .bytes_received = view_state_->bytes_received.load(),
                   .picture_width = view_state_->width.load(),
                   .picture_height = view_state_->height.load(),
                   .other_count = view_state_->decode_failures.load(),
                   .path = path_of(view_state_->path_code.load())};
  if (auto cells = admin_status_.get()) {
    stats.admin_unreachable = session::VideoStats::flag_a(**cells);
    // The sharer's add-on refuses this build.
    stats.add_on_refuses = session::VideoStats::unreachable_reason(**cells) == 2;
    stats.screen_hidden = session::VideoStats::flag_b(**cells);
  }
  return stats;
}

std::string JoinHandle::update_offered() const {
  auto parts = update_offer_parts_.get();
  if (!parts) return {};
  return parts->offered->offered_version();
}

void JoinHandle::note_activity() const {
  auto activity = activity_.get();
  if (activity && *activity) (*activity)->note();
}

void JoinHandle::publish(const session::ViewerSession& session) {
  view_state_->path_code.store(static_cast<std::uint32_t>(session.parts.path));
  (void)admin_status_.set(session.video_parts());
  (void)files_.set(std::make_shared<session::FileSession>(session.parts.files.clone()));
  (void)displays_.set(session.parts.targets->displays);
  (void)control_sender_.set(ViewerControl{session.parts.control_sender, session.sharer_protocol_minor});
  (void)update_offer_parts_.set(ViewerUpdateParts{session.parts.control_sender, session.parts.targets->update_offer});
  (void)activity_.set(session.parts.activity);
}

}  // namespace varno::api
