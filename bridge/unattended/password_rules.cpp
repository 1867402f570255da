#include "unattended/password_rules.h"

#include <algorithm>
#include <array>

namespace varno::unattended {
namespace {

constexpr std::size_t longest_password = 256;
constexpr std::size_t shortest_password = 12;

// Passwords that guessers try first, keyboard runs, and words made from the product's name. Compared with the
// look-alike folding of a password, so "P@ssw0rd" holds "password".
constexpr std::array<std::string_view, 65> common_words = {
    // common passwords
    "password", "passwort", "letmein", "welcome", "admin", "dragon", "monkey", "sunshine", "iloveyou", "princess",
    "football", "baseball", "shadow", "master", "superman", "batman", "trustno", "starwars", "whatever", "freedom",
    "charlie", "michael", "jennifer", "hunter", "secret", "changeme", "default", "computer", "internet", "access",
    "login", "hello", "flower", "summer", "winter", "cookie", "pokemon", "soccer", "killer", "mustang",
    "hockey", "thomas",
    // keyboard runs
    "qwerty", "qwertz", "azerty", "asdfgh", "zxcvbn", "qazwsx", "qwertyuio", "asdfghjkl", "zxcvbnm", "poiuyt",
    "lkjhgf", "mnbvcx", "wsxedc",
    // the product's name, and what a password for reaching this computer is guessed from
    "varno", "varnoapp", "myvarno", "varnodesk", "varnohelp", "varnopass", "varnouser", "remote", "support",
    "screen",
};

constexpr bool words_are_well_formed(std::span<const std::string_view> words) {
  for (std::string_view w : words) {
    if (w.size() < 5 || w.size() > 9) return false;
    for (char c : w) {
      if (c < 'a' || c > 'z') return false;
    }
  }
  return true;
}
static_assert(words_are_well_formed(common_words), "each common word is 5 to 9 lower-case ASCII letters");

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), lower);
  return out;
}

bool has_too_few_kinds(std::string_view password) {
  bool small = false, capital = false, digit = false, other = false;
  for (char c : password) {
    if (is_lower(c)) small = true;
    else if (is_upper(c)) capital = true;
    else if (is_digit(c)) digit = true;
    else other = true;
  }
  return small + capital + digit + other < 3;
}

// Four equal characters in a row, or four letters or digits each one code above (or below) the one before.
bool has_run(std::string_view password) {
  const std::string text = lowered(password);
  for (std::size_t i = 0; i + 4 <= text.size(); ++i) {
    const std::string_view four = std::string_view(text).substr(i, 4);
    if (std::ranges::all_of(four, [&](char c) { return c == four[0]; })) return true;
    if (!std::ranges::all_of(four, [](char c) { return is_lower(c) || is_digit(c); })) continue;
    bool up = true, down = true;
    for (std::size_t k = 1; k < 4; ++k) {
      up = up && four[k] == four[k - 1] + 1;
      down = down && four[k] == four[k - 1] - 1;
    }
    if (up || down) return true;
  }
  return false;
}

bool holds_common_word(std::string_view folded) {
  return std::ranges::any_of(common_words, [&](std::string_view w) { return folded.find(w) != std::string_view::npos; });
}

}  // namespace

std::string normalize_for_password_check(std::string_view text, char letter_for_one) {
  std::string out;
  for (char c : text) {
    c = lower(c);
    if (is_lower(c)) {
      out.push_back(c);
      continue;
    }
    switch (c) {
      case '!': out.push_back('i'); break;
      case '$':
      case '5': out.push_back('s'); break;
      case '0': out.push_back('o'); break;
      case '1': out.push_back(letter_for_one); break;
      case '3': out.push_back('e'); break;
      case '4':
      case '@': out.push_back('a'); break;
      case '7': out.push_back('t'); break;
      default: break;
    }
  }
  return out;
}

std::string digits_only(std::string_view text) {
  std::string out;
  std::ranges::copy_if(text, std::back_inserter(out), is_digit);
  return out;
}

std::vector<std::string> personal_tokens(std::span<const std::string> words) {
  std::vector<std::string> tokens;
  for (const auto& word : words) {
    const std::string text = lowered(word);
    const std::string_view part = std::string_view(text).substr(0, text.find('@'));
    std::size_t run = 0;
    for (std::size_t i = 0; i <= part.size(); ++i) {
      if (i < part.size() && is_lower(part[i])) {
        ++run;
        continue;
      }
      if (run >= 4) tokens.emplace_back(part.substr(i - run, run));
      run = 0;
    }
    if (const std::string digits = digits_only(part); digits.size() >= 6) tokens.push_back(digits.substr(digits.size() - 6));
  }
  return tokens;
}

std::optional<UnattendedSetFailure> password_problem(std::string_view password, std::span<const std::string> words) {
  using enum UnattendedSetFailure;
  if (password.size() > longest_password) return tooLong;
  if (std::ranges::any_of(password, [](char c) { return c < 0x20 || c > 0x7E; })) return notEnglish;
  // Only printable ASCII is left, so bytes and characters are one.
  if (password.size() < shortest_password) return tooShort;
  if (has_too_few_kinds(password)) return tooFewKinds;
  if (has_run(password)) return predictable;
  const std::string folded_i = normalize_for_password_check(password, 'i');
  if (holds_common_word(folded_i) || holds_common_word(normalize_for_password_check(password, 'l'))) return common;
  const std::string small = lowered(password);
  for (const auto& token : personal_tokens(words)) {
    if (small.find(token) != std::string::npos || folded_i.find(token) != std::string::npos) return personal;
  }
  return std::nullopt;
}

}  // namespace varno::unattended
