#pragma once
// The user's small secret files (the account secret, the unattended-entry setting, the used unattended tickets):
// sealed with authenticated encryption under a key file of this user's, in a folder only this user can open.
// A file that is missing, damaged, or sealed under another key reads as absent; a write replaces the whole file
// or nothing.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "varno/platform/file_replace.h"

namespace varno::secrets {

// The folder of the files and of their key.
struct SecretPlace {
  std::filesystem::path folder;
};

// $XDG_DATA_HOME/VarNo, else ~/.local/share/VarNo; none without either variable.
[[nodiscard]] std::optional<SecretPlace> default_secret_place();

// The key's file in the folder: 32 random bytes, mode 0600, made by the first write and kept.
inline constexpr std::string_view key_file_name = "secret.key";

[[nodiscard]] std::optional<std::string> read_secret_file(const SecretPlace& place, std::string_view name);
[[nodiscard]] bool write_secret_file(const SecretPlace& place, std::string_view name, std::string_view text);
// Removes the file; a missing one is no failure.
void delete_secret_file(const SecretPlace& place, std::string_view name);

// The first half of a write: the sealed text staged beside the file, not yet in its place.
[[nodiscard]] std::optional<platform::StagedFile> stage_secret_file(const SecretPlace& place, std::string_view name,
                                                                    std::string_view text);

}  // namespace varno::secrets
