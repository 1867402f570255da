#pragma once
// The rules an unattended-entry password must meet before it is stored. Pure text work, cheap enough for the UI
// to ask on every change of the entry field.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varno::unattended {

// Why a password was not taken; the numbers cross the call layer.
enum class UnattendedSetFailure : std::uint8_t {
  tooShort = 0,
  notEnglish = 1,
  tooLong = 2,
  tooFewKinds = 3,
  predictable = 4,
  common = 5,
  personal = 6,
  notAvailable = 7,  // never produced here
  storeFailed = 8,
};

// The look-alike folding: ASCII letters lower-cased and kept; "!" becomes i, "$" and "5" s, "0" o, "3" e, "4" and
// "@" a, "7" t and "1" the given letter; everything else (other digits, symbols, blanks, non-ASCII) is dropped.
[[nodiscard]] std::string normalize_for_password_check(std::string_view text, char letter_for_one);

// The ASCII digits of the text, in order.
[[nodiscard]] std::string digits_only(std::string_view text);

// What of the owner's own words (names, addresses, phone numbers) a password must not contain: each word's runs of
// four or more ASCII letters before any "@", lower-cased, and the last six of its digits when it has six or more.
[[nodiscard]] std::vector<std::string> personal_tokens(std::span<const std::string> words);

// The first rule the password breaks, in the order: tooLong, notEnglish, tooShort, tooFewKinds, predictable,
// common, personal; none when it breaks none.
[[nodiscard]] std::optional<UnattendedSetFailure> password_problem(std::string_view password,
                                                                   std::span<const std::string> words);

}  // namespace varno::unattended
