#include "api/vnc/vnc_handle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "protocol-vnc/clipboard_text.h"
#include "video/picture_store.h"

namespace varno::vnc {

namespace net = boost::asio;

namespace {

constexpr std::uint8_t wheel_up = 8, wheel_down = 16;
constexpr std::int32_t max_wheel_steps = 10;

std::optional<std::uint32_t> text_keysym(char32_t c) {
  if (c < 32 || (c >= 127 && c <= 159)) return std::nullopt;
  if (c <= 255) return static_cast<std::uint32_t>(c);
  return 0x1000000u + static_cast<std::uint32_t>(c);
}

std::uint16_t to_pixel(float fraction, std::uint32_t side) {
  const double f = std::clamp(static_cast<double>(fraction), 0.0, 1.0);  // NaN stays NaN and becomes 0 below
  const double last = side > 0 ? static_cast<double>(side - 1) : 0.0;
  const double pixel = std::round(f * last);
  return pixel >= 0 ? static_cast<std::uint16_t>(std::min(pixel, 65535.0)) : 0;
}

net::awaitable<std::expected<void, VncFailure>> wait_for_end(std::shared_ptr<VncShared> shared) {
  auto ended = shared->ended.wait();
  co_await std::move(ended);
  const std::uint8_t end = shared->ended.value();
  if (end == EndWatch::ended_well) co_return std::expected<void, VncFailure>{};
  co_return std::unexpected(static_cast<VncFailure>(end));
}

}  // namespace

VncHandle::VncHandle(OutgoingSender outgoing, std::shared_ptr<VncShared> shared, std::string remote_name, bool mac,
                     async::TaskGroup tasks)
    : outgoing_(std::move(outgoing)),
      shared_(std::move(shared)),
      remote_name_(std::move(remote_name)),
      translator_(false, mac, false),
      keysyms_(mac),
      tasks_(std::move(tasks)) {}

VncHandle::~VncHandle() {
  // Left running, the session would go on publishing into the process-wide picture store, over whatever a later
  // session shows there.
  stop();
}

void VncHandle::stop() {
  // Keys and buttons still down would stay down on the server once the connection closes. The writer sends what
  // was queued before the end, so these go out first.
  release_keys();
  {
    std::lock_guard lock(pointer_lock_);
    if (buttons_ != 0) {
      buttons_ = 0;
      (void)outgoing_.send(PointerMessage{pointer_x_, pointer_y_, 0});
    }
  }
  shared_->end(EndWatch::ended_well);
}

net::awaitable<std::expected<void, VncFailure>> VncHandle::wait_until_ended() const { return wait_for_end(shared_); }

std::optional<VncCursor> VncHandle::cursor() const {
  std::lock_guard lock(shared_->cursor_lock);
  return shared_->cursor;
}

void VncHandle::send_steps(const std::vector<input::KeysymStep>& steps) {
  for (const auto& step : steps) {
    if (const auto* e = std::get_if<input::KeysymEvent>(&step))
      (void)outgoing_.send(KeyMessage{e->keysym, e->down});
    else
      (void)outgoing_.send(PauseMessage{std::get<input::KeysymWait>(step).duration});
  }
}

void VncHandle::send_changes(const std::vector<input::KeyChange>& changes, std::optional<char32_t> typed,
                             std::uint32_t typed_key) {
  send_steps(keysyms_.key_events(changes, typed, typed_key));
}

void VncHandle::send_keyboard(std::uint32_t usage, bool down) {
  std::lock_guard lock(keyboard_lock_);
  send_changes(translator_.key(usage, down), std::nullopt, usage);
}

void VncHandle::send_keyboard_typed(std::uint32_t usage, bool down, std::optional<std::string_view> text) {
  std::optional<char32_t> typed;
  if (text) {
    const std::u32string characters = utf8_characters(*text);
    if (characters.size() == 1) typed = characters[0];
  }
  std::lock_guard lock(keyboard_lock_);
  send_changes(translator_.key(usage, down), typed, usage);
}

void VncHandle::release_keys() {
  std::lock_guard lock(keyboard_lock_);
  send_changes(translator_.release_all(), std::nullopt, 0);
}

void VncHandle::next_language() {
  std::lock_guard lock(keyboard_lock_);
  send_changes({input::KeyChange{input::KeyChangeKind::next_language, false, 0}}, std::nullopt, 0);
}

void VncHandle::send_text(std::string_view text) {
  for (char32_t c : utf8_characters(text)) {
    const auto keysym = text_keysym(c);
    if (!keysym) continue;
    (void)outgoing_.send(KeyMessage{*keysym, true});
    (void)outgoing_.send(KeyMessage{*keysym, false});
  }
}

void VncHandle::send_pointer(float x, float y, std::uint8_t buttons) {
  const std::uint32_t size = shared_->screen_size.load();
  const PointerMessage message{to_pixel(x, size >> 16), to_pixel(y, size & 0xFFFF), buttons};
  {
    std::lock_guard lock(pointer_lock_);
    pointer_x_ = message.x;
    pointer_y_ = message.y;
    buttons_ = buttons;
  }
  (void)outgoing_.send(message);
}

void VncHandle::send_wheel(std::int32_t amount) {
  if (amount == 0) return;
  const std::uint8_t wheel = amount > 0 ? wheel_up : wheel_down;
  const std::int32_t steps = amount > 0 ? std::min(amount, max_wheel_steps) : std::max(amount, -max_wheel_steps);
  std::lock_guard lock(pointer_lock_);
  for (std::int32_t i = 0; i < std::abs(steps); ++i) {
    (void)outgoing_.send(PointerMessage{pointer_x_, pointer_y_, static_cast<std::uint8_t>(buttons_ | wheel)});
    (void)outgoing_.send(PointerMessage{pointer_x_, pointer_y_, buttons_});
  }
}

void VncHandle::set_on_screen(bool on) {
  std::lock_guard lock(shared_->picture_lock);
  if (shared_->off_screen != on) return;  // no change
  shared_->off_screen = !on;
  if (!on) {
    shared_->pending_picture = shared_->pictures.picture_copy();
    return;
  }
  auto pending = std::exchange(shared_->pending_picture, std::nullopt);
  // An ended session leaves the store alone: a later session may be showing its picture there.
  if (shared_->ended.ended()) return;
  shared_->pictures.clear_pictures();
  shared_->pictures.set_picture_size_on_screen(0, 0);
  if (pending) {
    shared_->updates_shown.fetch_add(1);
    shared_->pictures.show_picture(std::move(*pending));
  }
  const std::uint64_t held = std::exchange(shared_->held_requests, 0);
  for (std::uint64_t i = 0; i < held; ++i)
    if (shared_->take_request_room_locked()) (void)outgoing_.send(UpdateRequest{i > 0});
}

std::optional<media::Picture> VncHandle::picture_copy(std::uint32_t max_side) const {
  std::optional<media::Picture> copy;
  {
    std::lock_guard lock(shared_->picture_lock);
    copy = shared_->off_screen ? shared_->pending_picture : shared_->pictures.picture_copy();
  }
  if (!copy) return std::nullopt;
  return video::shrink_to_width(*copy, max_side);
}

}  // namespace varno::vnc
