#pragma once
// The desktop entries this program writes for itself (started at sign-in, handling "varno:" links): one writer,
// which quotes the program on the Exec line by the entry format's rules and refuses a path no entry can hold.
#include <filesystem>
#include <string>

namespace varno::platform {

struct DesktopEntry {
  std::filesystem::path program;
  std::string arguments;    // after the program on the Exec line, as they are: flags and field codes
  std::string extra_lines;  // "Key=value\n" lines after the usual ones, as they are
};

// Writes (whole, replacing an earlier one) the entry to `file`; false when it cannot be written or the program's
// path cannot stand in an entry (a line break in it would start a line of its own).
[[nodiscard]] bool write_desktop_entry(const std::filesystem::path& file, const DesktopEntry& entry);

}  // namespace varno::platform
