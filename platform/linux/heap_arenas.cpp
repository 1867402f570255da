#include "varno/platform/heap_arenas.h"

#include <malloc.h>

namespace varno::platform {

void share_heap_arenas() noexcept { (void)::mallopt(M_ARENA_MAX, 2); }

}  // namespace varno::platform
