#pragma once
// What the share facade makes of the call layer's answers: a panic (the core's fault, or a call that could not be
// made) is written to the debug log and reaches the screens as an unexpected failure, so that every share step
// ends in a ShareFailure the user can be told about.
#include <string>
#include <utility>
#include <variant>

#include "api_client.h"
#include "sharing/sharing_handle.h"

namespace varno::app {

inline void noteCallPanic(const CallLayerPanic& panic) { (void)askNote("call layer panic: " + panic.text); }

template <class T>
ShareOutcome<T> shareOutcome(Outcome<T, api::ShareFailure> outcome) {
  if (outcome) {
    if constexpr (std::is_void_v<T>) {
      return {};
    } else {
      return std::move(*outcome);
    }
  }
  if (const auto* failure = std::get_if<api::ShareFailure>(&outcome.error())) return std::unexpected(*failure);
  noteCallPanic(std::get<CallLayerPanic>(outcome.error()));
  return std::unexpected(api::ShareFailure::unexpected);
}

// A getter's answer, or `fallback` after a panic.
template <class T>
T valueOr(Outcome<T, NoFailure> outcome, T fallback) {
  if (outcome) return std::move(*outcome);
  noteCallPanic(outcome.error());
  return fallback;
}

}  // namespace varno::app
