#pragma once
// Asks a wait of the kit to end with an error code instead of throwing one. A wait that is stopped about as often
// as it ends (the loser of a race that a periodic timer wins) would otherwise throw operation_aborted through
// every coroutine level it unwinds, which costs far more than the wait itself.
namespace varno::async {

struct AsErrorCode {};
inline constexpr AsErrorCode as_error_code{};

}  // namespace varno::async
