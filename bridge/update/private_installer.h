#pragma once
// A downloaded installer copied into a folder that only this user can open, so that what is checked is what is
// started: nobody can swap the file between the check and the start. The folder goes with its owner, unless a
// started installer took it over.
#include <filesystem>
#include <optional>

namespace varno::update {

class PrivateInstaller {
 public:
  PrivateInstaller(PrivateInstaller&& o) noexcept;
  PrivateInstaller& operator=(PrivateInstaller&&) = delete;
  ~PrivateInstaller();

  // Copies the regular file at `original` into a new 0700 folder under $XDG_RUNTIME_DIR (else the temporary
  // folder); none when it cannot be read or copied.
  [[nodiscard]] static std::optional<PrivateInstaller> copy_from(const std::filesystem::path& original);

  const std::filesystem::path& path() const noexcept { return path_; }
  const std::filesystem::path& folder() const noexcept { return folder_; }

  // The folder is no longer removed here: a started installer removes it when it ends.
  void hand_over() noexcept { folder_.clear(); }

 private:
  PrivateInstaller(std::filesystem::path folder, std::filesystem::path path)
      : folder_(std::move(folder)), path_(std::move(path)) {}
  std::filesystem::path folder_;
  std::filesystem::path path_;
};

// Removes a downloaded installer that is done with, and the download's own folder when it is then empty.
void remove_download(const std::filesystem::path& original);

}  // namespace varno::update
