#pragma once
// How the generated wrappers make their calls: encode the arguments into a buffer in the core's memory, hand
// it to the sync or the primary dispatcher, and decode the reply into the value, the function's failure or a
// CallLayerPanic.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "api_types.h"
#include "calllayer/argument_buffer.h"
#include "calllayer/call_errors.h"
#include "calllayer/core_lib.h"
#include "calllayer/outcome.h"
#include "calllayer/reply_reader.h"

namespace varno::app {

template <class T, class F>
Outcome<T, F> panic(std::string text) {
  return std::unexpected(typename CallErrorOf<F>::type(CallLayerPanic{std::move(text)}));
}

// Decodes one reply message: action 0 the value, 1 the function's failure, 3 the core's fault text.
template <class T, class F, class Decode>
Outcome<T, F> decode_reply(wire::ByteView reply, Decode& decode) {
  try {
    if (reply.empty()) return panic<T, F>("an empty reply");
    ReplyReader in(reply.subspan(1));
    switch (reply[0]) {
      case 0:
        if constexpr (std::is_void_v<T>) {
          decode(in);
          return {};
        } else {
          return decode(in);
        }
      case 1:
        if constexpr (std::is_same_v<F, NoFailure>) {
          return panic<T, F>("a failure reply from a function without failures");
        } else {
          using Traits = api::EnumTraits<F>;
          return std::unexpected(typename CallErrorOf<F>::type(in.enumeration<F>(Traits::name, Traits::known)));
        }
      case 2:
        return panic<T, F>("the reply stream has closed");
      case 3:
        return panic<T, F>(in.text());
      default:
        return panic<T, F>("a reply with the unknown action " + std::to_string(reply[0]));
    }
  } catch (const std::exception& e) {
    return panic<T, F>(std::string("an unreadable reply: ") + e.what());
  }
}

template <class T, class F, class Encode, class Decode>
Outcome<T, F> call_sync(std::int32_t id, Encode& encode, Decode decode) {
  const CoreExports* core = CoreLib::get().exports();
  if (core == nullptr) return panic<T, F>("the call layer is not initialised: wait for CoreLib::init first");
  BridgeReply reply;
  try {
    ArgumentBuffer out(*core);
    encode(out);
    const auto given = out.hand_over();
    reply = core->dispatch_sync(id, given.address, given.capacity, given.length);
  } catch (const std::exception& e) {
    return panic<T, F>(e.what());
  }
  // Read in place, then given back, whatever the decoding did.
  auto outcome = decode_reply<T, F>(wire::ByteView(reply.address, static_cast<std::size_t>(reply.length)), decode);
  core->free_sync_reply(reply.address, reply.length);
  return outcome;
}

template <class T, class F, class Encode, class Decode>
void call_port(std::int32_t id, Encode& encode, Decode decode, Done<T, F> done) {
  const CoreExports* core = CoreLib::get().exports();
  if (core == nullptr) return done(panic<T, F>("the call layer is not initialised: wait for CoreLib::init first"));
  try {
    ArgumentBuffer out(*core);
    encode(out);
    const auto given = out.hand_over();
    const std::int64_t port = CoreLib::get().open_port([decode, done = std::move(done)](wire::Bytes reply) mutable {
      done(decode_reply<T, F>(reply, decode));
    });
    core->dispatch_primary(id, port, given.address, given.capacity, given.length);
  } catch (const std::exception& e) {
    done(panic<T, F>(e.what()));
  }
}

// A handle result: one reference for the UI, owned by the new handle object.
template <class H>
H read_handle(ReplyReader& in) {
  const std::uint64_t id = in.u64();
  const std::int32_t size_hint = in.i32();
  return H(id, size_hint);
}

template <class H>
std::optional<H> read_optional_handle(ReplyReader& in) {
  if (!in.boolean()) return std::nullopt;
  return read_handle<H>(in);
}

[[nodiscard]] inline const HandleTypeFunctions& handle_type_functions(const char* type_name) {
  return CoreLib::get().handle_functions(type_name);
}

}  // namespace varno::app
