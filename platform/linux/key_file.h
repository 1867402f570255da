#pragma once
// The "key = value" files under [sections] that display managers and logind read, as they read them: blank
// lines and lines starting with # or ; are comments, blanks around keys and values are dropped.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varno::platform {

struct KeyFileEntry {
  std::string section;
  std::string key;
  std::string value;
};

// The entries of one file in their order; none when it cannot be read.
[[nodiscard]] std::optional<std::vector<KeyFileEntry>> read_key_file(const std::filesystem::path& path);

// The files a configuration consists of, in reading order: each main file, then the *.conf files of each drop-in
// folder sorted by name. Missing files and folders are left out.
[[nodiscard]] std::vector<std::filesystem::path> configuration_files(const std::filesystem::path& root,
                                                                     const std::vector<std::string_view>& parts);

// The last value of `key` in one of `sections` across the files, later files overriding earlier ones.
[[nodiscard]] std::optional<std::string> last_value(const std::vector<std::filesystem::path>& files,
                                                    const std::vector<std::string_view>& sections,
                                                    std::string_view key);

}  // namespace varno::platform
