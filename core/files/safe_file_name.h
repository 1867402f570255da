#pragma once
// The names under which received files are written: an offered name made safe for any folder, and the numbered
// variants that avoid clashes with what is already there.
#include <cstddef>
#include <string>
#include <string_view>

namespace varno::files {

// The suffix of a file still being received.
inline constexpr std::string_view part_suffix = ".varno-part";
// Numbered candidates run from 0 (the name itself) to this.
inline constexpr unsigned last_number = 999;
// Room for the part suffix and the longest number, " (999)": every part name and final name made from a safe
// name fits the file system's 255 bytes.
inline constexpr std::size_t longest_safe_name = 255 - part_suffix.size() - std::string_view(" (999)").size();

// The last path component of the offered name with control and reserved characters replaced, format characters
// dropped, leading and trailing dots and spaces removed, reserved device names prefixed with "_" and the length
// cut on a character boundary, keeping a short extension. Never empty; "file" when nothing is left.
[[nodiscard]] std::string safe_file_name(std::string_view offered);

// The name itself for n = 0; otherwise " (n)" put before the extension (from the last dot, unless that dot
// starts the name), or after the name when it has none.
[[nodiscard]] std::string numbered_name(std::string_view name, unsigned n);

}  // namespace varno::files
