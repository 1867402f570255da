#include "session/control/control_dispatch.h"

#include <utility>
#include <vector>

#include "protocol-share/control/control_values.h"

namespace varno::session::inline control {

namespace v1 = share::v1;
using Body = v1::ControlMessage::BodyCase;

namespace {

// The side that sends each kind the dispatch acts on; none for the file messages, which both sides send.
std::optional<SessionSide> sender_of(Body kind) {
  switch (kind) {
    case Body::kDisplayChanged:
    case Body::kVideoIdle:
    case Body::kAdminWindowsUnreachable:
    case Body::kClipboardChanged:
    case Body::kScreenHidden:
    case Body::kUpdateOffered:
      return SessionSide::sharer;
    case Body::kKeyframeRequest:
    case Body::kRefineRequest:
    case Body::kVideoResend:
    case Body::kShowDisplay:
    case Body::kPauseVideo:
    case Body::kUpdateNow:
      return SessionSide::viewer;
    default:
      return std::nullopt;
  }
}

}  // namespace

void handle_control_message(ControlTargets& targets, v1::ControlMessage message) {
  const Body kind = message.body_case();
  if (auto sender = sender_of(kind); sender && *sender == targets.side) return;
  switch (kind) {
    case Body::kDisplayChanged: {
      const auto& changed = message.display_changed();
      targets.displays->set(share::displays_from_wire(changed.displays()), changed.shown_display());
      break;
    }
    case Body::kKeyframeRequest:
      targets.keyframe_request->raise();
      break;
    case Body::kVideoIdle:
      targets.video_idle.push(message.video_idle().last_frame());
      break;
    case Body::kAdminWindowsUnreachable:
      // The reason first: whoever sees the flag reads a reason that belongs to it.
      targets.status->admin_unreachable_reason.store(message.admin_windows_unreachable().reason());
      targets.status->admin_unreachable.store(true);
      break;
    case Body::kRefineRequest:
      targets.refine(std::move(*message.mutable_refine_request()));
      break;
    case Body::kVideoResend: {
      const auto& resend = message.video_resend();
      targets.resend(resend.frame_id(), std::vector<std::uint32_t>(resend.pieces().begin(), resend.pieces().end()));
      break;
    }
    case Body::kClipboardChanged:
      if (targets.clipboard) (void)targets.clipboard->set_open(message.clipboard_changed().enabled());
      break;
    case Body::kFileOffer:
    case Body::kFileAnswer:
    case Body::kFileCancel:
    case Body::kFileDone:
      if (targets.file_control) (void)targets.file_control->try_push(std::move(message));
      break;
    case Body::kShowDisplay:
      targets.picture->set_requested_display(message.show_display().display());
      break;
    case Body::kPauseVideo:
      targets.picture->set_paused(message.pause_video().paused());
      break;
    case Body::kScreenHidden:
      targets.status->screen_hidden.store(message.screen_hidden().hidden());
      break;
    case Body::kUpdateOffered:
      targets.update_offer->set(std::move(*message.mutable_update_offered()->mutable_version()));
      break;
    case Body::kUpdateNow: {
      // Only an update that this sharer offered may be ordered: the viewer cannot make it install another.
      std::string version = std::move(*message.mutable_update_now()->mutable_version());
      const std::string offered = targets.update_offer->offered_version();
      if (!offered.empty() && version == offered) targets.update_orders->order(std::move(version));
      break;
    }
    default:
      break;
  }
}

}  // namespace varno::session::control
