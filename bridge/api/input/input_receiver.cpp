#include "api/input/input_receiver.h"

#include "api/input/input_to_injection.h"
#include "protocol-share/control/input_checks.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/message_reader.h"
#include "video/capture_slot.h"
#include "wire/debug_log.h"

namespace varno::input {

namespace net = boost::asio;

namespace {

// Releases what the injector pressed however the task ends, a stop included.
struct ReleaseAtEnd {
  platform::InputInjector* injector;
  ~ReleaseAtEnd() {
    if (injector) injector->release_all();
  }
};

}  // namespace

net::awaitable<void> receive_input(std::shared_ptr<session::SessionChannels> channels, bool control,
                                   InputTargets targets) {
  ReleaseAtEnd release{targets.injector.get()};
  auto accepting = channels->accept(secure::input_channel);
  auto accepted = co_await std::move(accepting);
  if (!accepted) co_return;
  secure::MessageReader channel = std::move(*accepted).into_reader();
  for (;;) {
    // Messages that do not decode or carry no body are skipped by the reader; a framing or read failure, or the
    // channel's end, ends the task.
    auto reading = channel.read_message<share::v1::InputMessage>(secure::input_message_limit);
    auto message = co_await std::move(reading);
    if (!message) co_return;
    if (!control || !share::input_acceptable(*message)) continue;
    for (const auto& event : input_to_injection(*message)) {
      if (targets.to_helper && targets.to_helper(event)) continue;
      // Only the helper can press Ctrl+Alt+Del; without it the key arrives and does nothing, which the log notes.
      if (std::holds_alternative<platform::input_event::SecureAttention>(event))
        wire::debug_log("input: Ctrl+Alt+Del needs the helper, none is connected");
      if (targets.injector) targets.injector->inject(event);
    }
  }
}

InputTargets desktop_input_targets() {
  InputTargets targets;
  if (auto injector = platform::xtest_injector("", nullptr)) targets.injector = std::move(*injector);
  targets.to_helper = [](const platform::InputEvent& event) {
    return video::capture_slot().send_input_to_helper(event);
  };
  return targets;
}

}  // namespace varno::input
