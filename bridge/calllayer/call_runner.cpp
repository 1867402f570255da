#include "calllayer/call_runner.h"

#include "calllayer/call_handler.h"

namespace varno::calllayer {

namespace net = boost::asio;

wire::Bytes run_sync(ArgumentMessage message, wire::Bytes (*entry)(ArgumentMessage)) {
  try {
    return entry(std::move(message));
  } catch (...) {
    return fault_reply();
  }
}

void start_call(const char* name, Port port, ArgumentMessage message, void (*entry)(Port, ArgumentMessage)) {
  wire::Bytes reply;
  try {
    entry(port, std::move(message));
    return;
  } catch (...) {
    reply = fault_reply();
  }
  post_reply(port, name, reply);
}

namespace {

[[noreturn]] void refuse_after_shut_down() { throw NotAvailable("the call layer has shut down"); }

net::awaitable<void> run_call(Port port, const char* name, CallHandle handle, net::awaitable<wire::Bytes> work) {
  wire::Bytes reply;
  try {
    reply = co_await std::move(work);
  } catch (...) {
    reply = fault_reply();
  }
  handle.release();
  post_reply(port, name, reply);
}

}  // namespace

void queue_job(Port port, const char* name, std::move_only_function<wire::Bytes()> job) {
  const bool queued = CallHandler::get().queue([port, name, job = std::move(job)]() mutable {
    wire::Bytes reply;
    try {
      reply = job();
    } catch (...) {
      reply = fault_reply();
    }
    job = nullptr;
    post_reply(port, name, reply);
  });
  if (!queued) refuse_after_shut_down();
}

void spawn_call(Port port, const char* name, CallHandle handle, net::awaitable<wire::Bytes> work) {
  const std::uint64_t handle_id = handle.id();
  if (!CallHandler::get().spawn(run_call(port, name, std::move(handle), std::move(work)), handle_id))
    refuse_after_shut_down();
}

void die_unknown_id(const char* export_name, std::int32_t id) noexcept {
  die(std::string(export_name) + " has no function " + std::to_string(id));
}

}  // namespace varno::calllayer
