#pragma once
// The benchmarks' calls into the core: the UI's event loop is the tests' reply loop, run on the thread that
// waits, and a call's answer is awaited in place.
#include <chrono>
#include <expected>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include "calllayer/core_lib.h"
#include "calllayer/outcome.h"
#include "reply_loop.h"

namespace varno::bench {

using test::ReplyLoop;

// How long a benchmark waits for the core's next reply; only a fault makes it wait that long.
inline constexpr auto reply_limit = std::chrono::minutes(1);

// Loads the core at `library` with the signalling server's address and waits for its start-up.
inline void start_core(ReplyLoop& loop, const char* library, const std::string& signalling_url) {
  std::optional<std::expected<void, std::string>> done;
  app::CoreLib::get().init({library, loop.poster(), signalling_url}, [&](auto r) { done = std::move(r); });
  loop.run_until([&] { return done.has_value(); }, reply_limit);
  if (!*done) throw std::runtime_error("the core did not start: " + done->error());
}

// Makes a port call through `call` (given the completion) and waits for its answer.
template <class T, class F, class Call>
app::Outcome<T, F> answer(ReplyLoop& loop, Call call) {
  std::optional<app::Outcome<T, F>> got;
  call([&got](app::Outcome<T, F> r) { got.emplace(std::move(r)); });
  loop.run_until([&] { return got.has_value(); }, reply_limit);
  return std::move(*got);
}

// The answer's value; a failure ends the benchmark with what failed.
template <class T, class E>
T must(std::expected<T, E> outcome, const char* what) {
  if (outcome) {
    if constexpr (std::is_void_v<T>)
      return;
    else
      return std::move(*outcome);
  }
  std::string why = "failed";
  if constexpr (std::is_same_v<E, app::CallLayerPanic>) {
    why = outcome.error().text;
  } else {
    if (auto* panic = std::get_if<app::CallLayerPanic>(&outcome.error())) why = panic->text;
    else why = "failure " + std::to_string(static_cast<int>(std::get<0>(outcome.error())));
  }
  throw std::runtime_error(std::string(what) + ": " + why);
}

}  // namespace varno::bench
