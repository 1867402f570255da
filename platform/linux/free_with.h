#pragma once
// The deleter of the typed owners of C handles: calls a named free function.
namespace varno::platform {

template <auto Free>
struct FreeWith {
  void operator()(auto* p) const noexcept { Free(p); }
};

}  // namespace varno::platform
