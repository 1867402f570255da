#include "api/media/viewer_media.h"

#include <utility>

#include "video/picture_store.h"
#include "viewer/display_request.h"

namespace varno::media_api {
namespace {

namespace net = boost::asio;
using Outcome = std::expected<void, DisplayFailure>;

net::awaitable<Outcome> send_request(const ViewerMedia::Admitted& admitted, share::v1::ControlMessage request) {
  auto sending = viewer::send_display_request(std::move(request), admitted.control, admitted.sharer_minor);
  auto sent = co_await std::move(sending);
  if (!sent) co_return std::unexpected(session::SessionError::failed_send(std::move(sent.error())));
  co_return Outcome{};
}

}  // namespace

net::awaitable<Outcome> ViewerMedia::show_display(std::shared_ptr<ViewerMedia> self, std::uint32_t display) {
  auto admitted = self->admitted.get();
  if (!admitted) co_return std::unexpected(NotAdmitted{});
  share::v1::ControlMessage request;
  request.mutable_show_display()->set_display(display);
  auto sent = send_request(*admitted, std::move(request));
  co_return co_await std::move(sent);
}

net::awaitable<Outcome> ViewerMedia::set_on_screen(std::shared_ptr<ViewerMedia> self, bool on) {
  // Waits for a picture the decoder is showing now: none of this session's pictures lands after it left.
  if (self->picture->set_hidden(!on) == !on) co_return Outcome{};
  if (on) {
    std::optional<media::Picture> still;
    {
      std::lock_guard guard(self->stash_lock_);
      still = std::exchange(self->stashed_, std::nullopt);
    }
    // Whatever another session left in the store goes; this session's still picture is shown until its next frame.
    video::clear_pictures();
    if (still) video::show_picture(std::move(*still));
  } else {
    auto shown = video::picture_copy();
    std::lock_guard guard(self->stash_lock_);
    self->stashed_ = std::move(shown);
  }
  auto admitted = self->admitted.get();
  if (!admitted) co_return Outcome{};
  share::v1::ControlMessage request;
  request.mutable_pause_video()->set_paused(!on);
  auto sent = send_request(*admitted, std::move(request));
  co_return co_await std::move(sent);
}

std::optional<media::Picture> ViewerMedia::picture_copy(std::uint32_t max_side) {
  std::optional<media::Picture> copy;
  if (picture->hidden.load()) {
    std::lock_guard guard(stash_lock_);
    copy = stashed_;
  } else {
    copy = video::picture_copy();
  }
  if (!copy) return std::nullopt;
  return video::shrink_to_width(*copy, max_side);
}

}  // namespace varno::media_api
