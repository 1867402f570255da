#pragma once
// The three runners that the generated entries hand their calls to, and what they share: a sync call runs on
// the caller's thread; a normal call's job runs on the worker pool (one thread per processor, first in first
// out); an async call's task runs on the asynchronous runtime. Every call ends in exactly one reply, and a
// fault anywhere in it becomes the fault reply.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <string>

#include "calllayer/argument_message.h"
#include "calllayer/handle_table.h"
#include "calllayer/value_codec.h"

namespace varno::calllayer {

using Port = std::int64_t;

// The sync runner: the entry's reply, or the fault reply when the entry faulted.
[[nodiscard]] wire::Bytes run_sync(ArgumentMessage message, wire::Bytes (*entry)(ArgumentMessage));

// Decodes a normal or async call on the caller's thread: the entry queues its job, or calls the async body and
// spawns its awaitable as the task; when it faults instead, the fault reply is posted at once and nothing runs.
void start_call(const char* name, Port port, ArgumentMessage message, void (*entry)(Port, ArgumentMessage));

// The normal runner. The job's captures (the call's handle among them) go before its reply is posted.
void queue_job(Port port, const char* name, std::move_only_function<wire::Bytes()> job);

// The async runner. `handle` is the call's handle, given back when the task has ended and before the reply is
// posted.
void spawn_call(Port port, const char* name, CallHandle handle, boost::asio::awaitable<wire::Bytes> work);

[[noreturn]] void die_unknown_id(const char* export_name, std::int32_t id) noexcept;

// The handle table of a handle type; generated per type.
template <class T>
HandleTable& table_of();

// Reads a handle argument and, for a call, takes the call's reference on its object.
template <class T>
[[nodiscard]] CallHandle hold(Reader& in, Lookup lookup) {
  const std::uint64_t id = in.u64();
  if (lookup == Lookup::skip) return {};
  HandleTable& table = table_of<T>();
  auto object = table.find(id);
  if (!object) throw DecodeFault("no " + std::string(table.type_name()) + " " + std::to_string(id));
  return CallHandle(table, id, std::move(object));
}

}  // namespace varno::calllayer
