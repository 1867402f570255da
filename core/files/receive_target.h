#pragma once
// One file of an accepted offer on its way to disk: a part file made under a free numbered part name, written
// while the bytes arrive, then moved to a free numbered final name that it never replaces. A target dropped
// before it was committed deletes its part file, so a failed or abandoned transfer leaves nothing behind.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "transport/unique_fd.h"

namespace varno::files {

class ReceiveTarget {
 public:
  ReceiveTarget(ReceiveTarget&&) noexcept = default;
  ReceiveTarget& operator=(ReceiveTarget&&) noexcept;
  ReceiveTarget(const ReceiveTarget&) = delete;
  ReceiveTarget& operator=(const ReceiveTarget&) = delete;
  ~ReceiveTarget();

  // Writes every byte at the part file's current position.
  [[nodiscard]] std::expected<void, std::error_code> write(std::span<const std::uint8_t> data);
  // Closes the part file and moves it to the first free numbered final name; gives the final path. On failure
  // the part file stays until the target is dropped.
  [[nodiscard]] std::expected<std::filesystem::path, std::error_code> commit();
  // Closes and deletes the part file; nothing is left to finish.
  void discard() noexcept;

  [[nodiscard]] const std::filesystem::path& folder() const noexcept { return folder_; }
  [[nodiscard]] const std::string& safe_name() const noexcept { return safe_name_; }
  [[nodiscard]] const std::string& part_name() const noexcept { return part_name_; }

  friend std::expected<ReceiveTarget, std::error_code> create_receive_target(const std::filesystem::path& folder,
                                                                             std::string_view offered_name);

 private:
  ReceiveTarget(transport::UniqueFd folder_fd, transport::UniqueFd part, std::filesystem::path folder,
                std::string safe_name, std::string part_name);

  transport::UniqueFd folder_fd_;
  transport::UniqueFd part_;
  std::filesystem::path folder_;
  std::string safe_name_;
  std::string part_name_;
  // Set once the part file was moved or deleted.
  bool finished_ = false;
};

// Makes the offered name safe and creates its part file exclusively in the folder, under the first free
// numbered part name, never following a link there; the file carries the origin mark where the file system
// takes it. Fails with the first error other than a taken name, or file_exists when all 1000 names are taken.
[[nodiscard]] std::expected<ReceiveTarget, std::error_code> create_receive_target(const std::filesystem::path& folder,
                                                                                  std::string_view offered_name);

}  // namespace varno::files
