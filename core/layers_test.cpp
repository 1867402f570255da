// The core's folders form layers, and an include runs only down them: a folder includes its own headers and those
// of the layers below it, never a folder beside it or above it, nor anything of the program outside the core but
// the platform's headers, the generated messages and the test peers. Likewise the service program's capture helper
// runs as a session's user and includes nothing of the privileged service that starts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace varno::test {
namespace {

namespace fs = std::filesystem;

// Each folder of the core and its layer, lowest first. Folders of one layer include none of each other.
const std::map<std::string, int> layers = {
    {"async", 0},        {"wire", 0},
    {"media", 1},        {"transport", 1},      {"protocol-rendezvous", 1}, {"protocol-vnc", 1},
    {"files", 2},        {"protocol-share", 2},
    {"host", 4},         {"viewer", 4},         {"session", 4},
};

// Folders outside the core that it may include: the platform's headers with the generated messages, and the
// peers its tests play against.
const std::set<std::string> outside = {"varno", "fixtures"};

struct Include {
  std::string file;
  std::string header;
};

std::vector<Include> includes_of(const fs::path& core) {
  static const std::regex quoted(R"(^\s*#\s*include\s+"([^"]+)\")");
  std::vector<Include> found;
  for (const auto& entry : fs::recursive_directory_iterator(core)) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::string line;
    std::smatch match;
    while (std::getline(in, line))
      if (std::regex_search(line, match, quoted))
        found.push_back({fs::relative(entry.path(), core).generic_string(), match[1].str()});
  }
  return found;
}

std::string first_folder(const std::string& path) {
  const auto slash = path.find('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

TEST(Layers, EveryFolderOfTheCoreHasALayer) {
  for (const auto& entry : fs::directory_iterator(fs::path(VARNO_SOURCE_DIR) / "core"))
    if (entry.is_directory()) EXPECT_TRUE(layers.contains(entry.path().filename().string())) << entry.path();
}

TEST(Layers, NoIncludeRunsUpOrAcrossALayer) {
  const auto found = includes_of(fs::path(VARNO_SOURCE_DIR) / "core");
  ASSERT_FALSE(found.empty());
  for (const auto& include : found) {
    const std::string to = first_folder(include.header);
    if (to.empty() || outside.contains(to)) continue;
    const std::string from = first_folder(include.file);
    const auto to_layer = layers.find(to);
    if (to_layer == layers.end()) {
      ADD_FAILURE() << include.file << " includes " << include.header << " from outside the core";
      continue;
    }
    if (from.empty() || to == from) continue;
    EXPECT_LT(to_layer->second, layers.at(from)) << include.file << " includes " << include.header;
  }
}

TEST(Layers, TheCaptureHelperIncludesNothingOfTheService) {
  const auto found = includes_of(fs::path(VARNO_SOURCE_DIR) / "service" / "helper");
  ASSERT_FALSE(found.empty());
  for (const auto& include : found)
    EXPECT_NE(first_folder(include.header), "daemon") << include.file << " includes " << include.header;
}

}  // namespace
}  // namespace varno::test
