#pragma once
// The client messages that a VNC session's writer sends, in the order they were queued. Many senders (the
// handle, the session task, the clipboard task), one receiver (the writer). When the last sender goes the queue
// closes and the writer ends; once the writer has ended, messages are dropped without a word.
#include <chrono>
#include <cstdint>
#include <memory>
#include <variant>

#include "protocol-vnc/vnc_error.h"
#include "async/queue.h"
#include "wire/bytes.h"

namespace varno::vnc {

struct UpdateRequest {
  bool incremental = false;
};
struct PointerMessage {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t buttons = 0;
};
struct KeyMessage {
  std::uint32_t keysym = 0;
  bool down = false;
};
struct ClipboardMessage {
  wire::Bytes text;
};
// A pause the writer keeps before the next message (the keyboard-language switch needs them).
struct PauseMessage {
  std::chrono::milliseconds duration{0};
};

using VncOutgoing = std::variant<UpdateRequest, PointerMessage, KeyMessage, ClipboardMessage, PauseMessage>;
using OutgoingQueue = async::Queue<VncOutgoing>;

class OutgoingSender {
 public:
  explicit OutgoingSender(std::shared_ptr<OutgoingQueue> queue);

  // False when the queue is closed; the message is then dropped.
  bool send(VncOutgoing message) const;

 private:
  struct Life;
  std::shared_ptr<Life> life_;
};

// The message's bytes; width and height are the screen size that update requests cover and pointer positions
// are clamped to. A clipboard text above 1,048,576 bytes is refused.
[[nodiscard]] VncResult<wire::Bytes> encode_outgoing(const VncOutgoing& message, std::uint16_t width,
                                                     std::uint16_t height);

}  // namespace varno::vnc
