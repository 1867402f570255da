#pragma once
// Replacing a file's content whole: readers see the old bytes or the new ones, never a mix or a cut-off file,
// also when the writer dies half-way.
#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "wire/bytes.h"

namespace varno::platform {

// The new content, written and flushed to disk under a temporary name beside the target; removed when the owner
// goes without committing.
class StagedFile {
 public:
  StagedFile(StagedFile&& o) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile();

  // Writes `bytes` with `mode` under a fresh temporary name in the target's folder, flushed to disk.
  [[nodiscard]] static std::optional<StagedFile> stage(const std::filesystem::path& target, wire::ByteView bytes,
                                                       mode_t mode);
  // Puts the staged file in the target's place in one step and flushes the folder; false when that failed.
  [[nodiscard]] bool commit();

  const std::filesystem::path& temporary_path() const noexcept { return temporary_; }

 private:
  StagedFile(std::filesystem::path target, std::filesystem::path temporary)
      : target_(std::move(target)), temporary_(std::move(temporary)) {}
  std::filesystem::path target_;
  std::filesystem::path temporary_;
};

// Stages and commits in one call.
[[nodiscard]] bool replace_file(const std::filesystem::path& target, wire::ByteView bytes, mode_t mode);

}  // namespace varno::platform
