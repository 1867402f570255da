#pragma once
// What a call of the core answers the UI: the value, the function's own failure (for functions that have a
// failure type), or a CallLayerPanic: the core's fault text, or why the call could not be made or its reply
// not be read.
#include <expected>
#include <functional>
#include <string>
#include <variant>

namespace varno::app {

struct CallLayerPanic {
  std::string text;
};

// The failure type of a function that has none.
struct NoFailure {};

template <class F>
struct CallErrorOf {
  using type = std::variant<F, CallLayerPanic>;
};
template <>
struct CallErrorOf<NoFailure> {
  using type = CallLayerPanic;
};

template <class T, class F>
using Outcome = std::expected<T, typename CallErrorOf<F>::type>;

// The completion of a port call: it runs on the loop that the post hook feeds, or at once when the call cannot
// be made (the call layer not initialised, a disposed handle).
template <class T, class F>
using Done = std::move_only_function<void(Outcome<T, F>)>;

}  // namespace varno::app
