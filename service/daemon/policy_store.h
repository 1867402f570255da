#pragma once
// Machine-wide numbers kept as one small file each ("<folder>/<name>" holding the number in decimal): the
// Ctrl+Alt+Del policy, whose bit 0 lets the service press Ctrl+Alt+Del for a helper, and the value it had before
// the service was installed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varno::service::inline daemon {

inline constexpr std::string_view sas_policy_name = "SoftwareSASGeneration";
inline constexpr std::string_view saved_sas_policy_name = "PreviousSoftwareSASGeneration";

// The number, or none when the file is missing or does not hold one 32-bit number.
[[nodiscard]] std::optional<std::uint32_t> read_policy_dword(const std::string& folder, std::string_view name);
// Creates the folder when missing; the file is replaced whole.
[[nodiscard]] bool write_policy_dword(const std::string& folder, std::string_view name, std::uint32_t value);
[[nodiscard]] bool delete_policy_dword(const std::string& folder, std::string_view name);

}  // namespace varno::service::daemon
