#include "api/vnc/vnc_outgoing.h"

#include <algorithm>

#include "protocol-vnc/client_messages.h"

namespace varno::vnc {

struct OutgoingSender::Life {
  explicit Life(std::shared_ptr<OutgoingQueue> q) : queue(std::move(q)) {}
  Life(const Life&) = delete;
  ~Life() { queue->close(); }
  std::shared_ptr<OutgoingQueue> queue;
};

OutgoingSender::OutgoingSender(std::shared_ptr<OutgoingQueue> queue) : life_(std::make_shared<Life>(std::move(queue))) {}

bool OutgoingSender::send(VncOutgoing message) const { return life_->queue->try_push(std::move(message)); }

VncResult<wire::Bytes> encode_outgoing(const VncOutgoing& message, std::uint16_t width, std::uint16_t height) {
  wire::Bytes out;
  if (const auto* m = std::get_if<UpdateRequest>(&message)) {
    append_update_request(out, m->incremental, width, height);
  } else if (const auto* p = std::get_if<PointerMessage>(&message)) {
    const auto last_x = static_cast<std::uint16_t>(std::max(width, std::uint16_t{1}) - 1);
    const auto last_y = static_cast<std::uint16_t>(std::max(height, std::uint16_t{1}) - 1);
    append_pointer(out, p->buttons, std::min(p->x, last_x), std::min(p->y, last_y));
  } else if (const auto* k = std::get_if<KeyMessage>(&message)) {
    append_key(out, k->keysym, k->down);
  } else if (const auto* c = std::get_if<ClipboardMessage>(&message)) {
    if (c->text.size() > 1'048'576) return protocol_fail("clipboard text too long");
    append_cut_text(out, c->text);
  }
  return out;
}

}  // namespace varno::vnc
