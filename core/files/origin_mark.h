#pragma once
// Marks a received file as coming from another computer, in the extended attribute that file managers and
// browsers read for a download's origin.
#include <string_view>

namespace varno::files {

inline constexpr std::string_view origin_attribute = "user.xdg.origin.url";
// What the attribute holds for every file that a session received.
inline constexpr std::string_view received_file_origin = "varno://peer";

// Sets the attribute on the open file; a file system that refuses it leaves the file unmarked.
void mark_origin(int fd) noexcept;

}  // namespace varno::files
