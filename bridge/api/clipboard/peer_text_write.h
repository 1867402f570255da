#pragma once
// Putting the other side's text on the local clipboard without hiding a copy made here at the same moment.
#include <cstdint>
#include <string_view>

#include "varno/platform/clipboard.h"

namespace varno::clipboard {

// Sets the text, its failure ignored, and moves `last_sequence` past the write when the write alone moved the
// clipboard's sequence number, so that the watcher does not take it for a new copy. A number that moved further
// also counts a copy made here right after the write, which the watcher must still see. Where the number moves
// only later (the X server tells of the new owner after the call), the remembered last text keeps the write from
// going back.
inline void write_peer_text(platform::Clipboard& clipboard, std::string_view text, std::uint32_t& last_sequence) {
  const std::uint32_t before = clipboard.sequence_number();
  (void)clipboard.set_text(text);
  if (clipboard.sequence_number() == before + 1) last_sequence = before + 1;
}

}  // namespace varno::clipboard
