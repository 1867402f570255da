#include "system/picked_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "host/testing/pipe_test_server.h"

namespace varno::system {
namespace {

namespace fs = std::filesystem;

TEST(PickedFile, ReadUpToTheLimit) {
  host::test_support::TempFolder temp;
  const fs::path file = fs::path(temp.path()) / "photo.jpg";
  const std::string body(70000, 'p');
  std::ofstream(file, std::ios::binary) << body;
  const fs::path empty = fs::path(temp.path()) / "empty";
  std::ofstream(empty, std::ios::binary).flush();
  const fs::path fifo = fs::path(temp.path()) / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    const char* name;
    PickedFile file;
    std::uint64_t max;
    std::optional<std::string> bytes;
  };
  const std::uint64_t size = body.size();
  for (const auto& c : std::vector<Case>{
           {"limit equals the size", {"photo.jpg", file.string(), std::nullopt}, size, body},
           {"one byte too long", {"photo.jpg", file.string(), std::nullopt}, size - 1, std::nullopt},
           {"largest limit", {"photo.jpg", file.string(), std::nullopt}, std::numeric_limits<std::uint64_t>::max(),
            body},
           {"empty file, no bytes allowed", {"empty", empty.string(), std::nullopt}, 0, ""},
           {"descriptor only", {"photo.jpg", std::nullopt, 3}, size, std::nullopt},
           {"missing file", {"x", (fs::path(temp.path()) / "missing").string(), std::nullopt}, size, std::nullopt},
           {"a folder", {"x", temp.path(), std::nullopt}, size, std::nullopt},
           {"a FIFO without writer does not block", {"fifo", fifo.string(), std::nullopt}, size, std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    const auto read = read_picked_file(c.file, c.max);
    if (c.bytes) {
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(wire::as_text(*read), *c.bytes);
    } else {
      EXPECT_EQ(read, std::nullopt);
    }
  }
}

}  // namespace
}  // namespace varno::system
