#include "key_file.h"

#include <algorithm>
#include <fstream>

namespace varno::platform {
namespace {

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::vector<KeyFileEntry>> read_key_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::vector<KeyFileEntry> entries;
  std::string section;
  for (std::string raw; std::getline(in, raw);) {
    const std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.back() == ']') section = std::string(line.substr(1, line.size() - 2));
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    entries.push_back({section, std::string(trim(line.substr(0, eq))), std::string(trim(line.substr(eq + 1)))});
  }
  return entries;
}

std::vector<std::filesystem::path> configuration_files(const std::filesystem::path& root,
                                                       const std::vector<std::string_view>& parts) {
  std::vector<std::filesystem::path> files;
  for (std::string_view part : parts) {
    const auto path = root / std::filesystem::path(part).relative_path();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      std::vector<std::filesystem::path> drop_ins;
      for (const auto& e : std::filesystem::directory_iterator(path, ec)) {
        if (e.path().extension() == ".conf") drop_ins.push_back(e.path());
      }
      std::ranges::sort(drop_ins);
      files.insert(files.end(), drop_ins.begin(), drop_ins.end());
    } else if (std::filesystem::is_regular_file(path, ec)) {
      files.push_back(path);
    }
  }
  return files;
}

std::optional<std::string> last_value(const std::vector<std::filesystem::path>& files,
                                      const std::vector<std::string_view>& sections, std::string_view key) {
  std::optional<std::string> value;
  for (const auto& file : files) {
    auto entries = read_key_file(file);
    if (!entries) continue;
    for (auto& e : *entries) {
      if (e.key == key && std::ranges::find(sections, e.section) != sections.end()) value = std::move(e.value);
    }
  }
  return value;
}

}  // namespace varno::platform
